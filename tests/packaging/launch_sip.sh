#!/usr/bin/env bash
# The launch fixtures (launch_fixtures.sh) as a Mac with System Integrity Protection runs
# them: there dyld drops every DYLD_* variable when a protected program starts, such as
# /usr/bin/env, /bin/bash and /bin/sh. Here, in a private mount namespace, each of those is
# covered by a small program that drops DYLD_* from its environment and then runs the real
# one, so anything started through them loses DYLD_PRINT_LIBRARIES as it would on a Mac.
#   launch_sip.sh LAUNCH_FIXTURES LAUNCH_CHECK_SCRIPT
# Exits 77 (skipped) where no private mount namespace can be made, or no C compiler is here.
set -euo pipefail

if [[ ${1:-} == --inside ]]; then
  # In the namespace: $2 the work folder, then the fixtures and the check.
  work=$2
  fixtures=$3
  check=$4
  while read -r name real; do
    mount --bind "$real" "$work/real/$name"
    mount --bind "$work/wrapper-$name" "$real"
  done <"$work/protected"
  # The simulation holds: a variable set for env, bash or sh does not reach what they run.
  seen=$(DYLD_PROBE=1 /usr/bin/env bash -c 'echo "${DYLD_PROBE:-dropped}"')
  [[ $seen == dropped ]] || {
    echo "FAIL the simulation: DYLD_PROBE passed through env and bash ($seen)"
    exit 1
  }
  seen=$(DYLD_PROBE=1 /bin/sh -c 'echo "${DYLD_PROBE:-dropped}"')
  [[ $seen == dropped ]] || {
    echo "FAIL the simulation: DYLD_PROBE passed through sh ($seen)"
    exit 1
  }
  echo "ok   DYLD_* is dropped by $(cut -d' ' -f1 "$work/protected" | tr '\n' ' ')"
  exec "$fixtures" "$check"
fi

fixtures=$(realpath "$1")
check=$(realpath "$2")
command -v "${CC:-cc}" >/dev/null || {
  echo "SKIP: a C compiler (cc) is needed for the wrappers"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/real"

# The protected programs, each once (sh is dash, or bash, here).
: >"$work/protected"
for program in /usr/bin/env /bin/bash /bin/sh /bin/dash; do
  [[ -e $program ]] || continue
  real=$(realpath "$program")
  grep -q " $real\$" "$work/protected" || echo "$(basename "$real") $real" >>"$work/protected"
done
cat >"$work/wrapper.c" <<'EOF'
/* A protected program as dyld starts it: DYLD_* dropped, then the real program REAL. */
#include <string.h>
#include <unistd.h>
extern char **environ;
int main(int argc, char **argv) {
  char **kept = environ;
  (void)argc;
  for (char **variable = environ; *variable != NULL; variable++) {
    if (strncmp(*variable, "DYLD_", 5) != 0) *kept++ = *variable;
  }
  *kept = NULL;
  execv(REAL, argv);
  return 127;
}
EOF
while read -r name real; do
  : >"$work/real/$name"
  "${CC:-cc}" -std=c99 -Wall -Wextra -Werror -DREAL="\"$work/real/$name\"" \
    -o "$work/wrapper-$name" "$work/wrapper.c"
done <"$work/protected"

for unshare in "unshare -rm" "unshare -m"; do
  if $unshare true 2>/dev/null; then
    status=0
    $unshare "$0" --inside "$work" "$fixtures" "$check" || status=$?
    exit "$status"
  fi
done
echo "SKIP: no private mount namespace can be made here (unshare -rm, unshare -m)"
exit 77
