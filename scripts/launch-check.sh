#!/usr/bin/env bash
# The launch part of the bundle check (scripts/check-bundle.sh runs it on a Mac; the
# bundle_check_launch test runs it on Linux against stand-in programs):
#   launch-check.sh CONTENTS EXECUTABLE
# Starts EXECUTABLE straight from this script (no interpreter between them that macOS
# would strip DYLD_* variables from, every path quoted) on its own platform plugin
# (QT_QPA_PLATFORM unset: the bundle holds the Cocoa plugin alone), with dyld printing each
# library it loads (DYLD_PRINT_LIBRARIES=1). Accepts it when, after NF_LAUNCH_SECONDS
# (5), it is still running, it loaded the Cocoa platform plugin and every Qt framework from
# CONTENTS, and every library from CONTENTS or the system (/usr/lib, /System): nothing
# from Homebrew, MacPorts or a build machine's Qt. Then ends it.
# Also usable as a library: `source launch-check.sh` defines launch_check.

# Prints the paths of the libraries in a DYLD_PRINT_LIBRARIES log, one a line: dyld 4
# writes "dyld[PID]: <UUID> /path", older ones "dyld: loaded: /path"; paths may hold spaces.
# Each is made whole (".." and symbolic links resolved), as CONTENTS is.
loaded_paths() {
  sed -n 's|^dyld[^/]*\(/.*\)$|\1|p' "$1" |
    python3 -c 'import os, sys; [print(os.path.realpath(p.rstrip("\n"))) for p in sys.stdin]'
}

# launch_check CONTENTS EXECUTABLE: returns non-zero with the reason on standard error.
launch_check() {
  local contents executable=$2 seconds=${NF_LAUNCH_SECONDS:-5}
  contents=$(cd "$1" && pwd -P)
  local log pid status=0 paths reason=""
  log=$(mktemp)
  env -u QT_QPA_PLATFORM DYLD_PRINT_LIBRARIES=1 "$executable" >"$log" 2>&1 &
  pid=$!
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || status=$?
    echo "launch-check: $executable ended within $seconds s (status $status):" >&2
    sed 's/^/  /' "$log" >&2
    rm -f "$log"
    return 1
  fi
  kill -TERM "$pid" 2>/dev/null || true
  local waited=0
  while kill -0 "$pid" 2>/dev/null && ((waited < 20)); do
    sleep 0.5
    waited=$((waited + 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  paths=$(loaded_paths "$log")
  local outside
  outside=$(awk -v here="$contents/" \
    'length($0) && index($0, here) != 1 && !/^\/(usr\/lib|System)\//' <<<"$paths")
  if [[ -n $outside ]]; then
    reason="it loaded libraries from outside the bundle and the system:"$'\n'"$outside"
  elif ! grep -qxF "$contents/PlugIns/platforms/libqcocoa.dylib" <<<"$paths"; then
    reason="it did not load the Cocoa platform plugin from $contents/PlugIns/platforms"
  elif ! grep -qE '/QtCore\.framework/' <<<"$paths"; then
    reason="it loaded no Qt"
  else
    local qt_elsewhere
    qt_elsewhere=$(grep -E '/Qt[A-Za-z]*\.framework/' <<<"$paths" |
      grep -vF "$contents/Frameworks/" || true)
    [[ -z $qt_elsewhere ]] ||
      reason="it loaded Qt from outside $contents/Frameworks:"$'\n'"$qt_elsewhere"
  fi
  if [[ -n $reason ]]; then
    echo "launch-check: a launch of $executable is refused: $reason" >&2
    echo "  (what dyld printed is in $log)" >&2
    return 1
  fi
  rm -f "$log"
  echo "launched: still running after $seconds s, $(wc -l <<<"$paths" | tr -d ' ') libraries loaded, Qt and the Cocoa plugin from the bundle"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  [[ $# == 2 ]] || {
    echo "usage: launch-check.sh CONTENTS EXECUTABLE" >&2
    exit 2
  }
  launch_check "$1" "$2"
fi
