#!/usr/bin/env bash
# What the two commands install on Debian: scripts/run.sh, scripts/test.sh and the extras'
# switches run against stand-ins for apt-get, apt-cache, dpkg-query, id and sudo (a machine where
# nothing is installed yet, or everything is) and for cmake and the program, on a copy of the
# tree; each case says which packages must and must not be asked for.   install_sets.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/commands.log
bin=$work/bin
mkdir -p "$bin"
stand_in() { # name body
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
# dpkg-query: nothing installed, or everything where $work/all-installed exists.
stand_in dpkg-query "[[ -e $work/all-installed ]] && echo 'install ok installed'; exit 0"
# apt-get notes the frontend it was given (sudo's reset leaves none) beside its arguments.
stand_in apt-get "echo \"frontend=\${DEBIAN_FRONTEND:-none} \$*\" >>$work/apt.log"
stand_in apt-cache 'exit 1' # no qt6-svg-plugins, as on Debian 12
# sudo resets the environment as the real one does (env_reset): only PATH and HOME pass.
stand_in sudo 'exec env -i PATH="$PATH" HOME="$HOME" "$@"'
# id: root, or a password-less sudo user where $work/as-user exists.
stand_in id "if [[ \${1:-} == -u ]]; then [[ -e $work/as-user ]] && echo 1000 || echo 0; else exec /usr/bin/id \"\$@\"; fi"
# cmake: configures nothing; a build leaves a program that says it was started.
stand_in cmake "if [[ \${1:-} == --build ]]; then mkdir -p build/run/main
  printf '#!/bin/sh\necho \"norvale-finder started\" >>$log\n' >build/run/main/norvale-finder
  chmod +x build/run/main/norvale-finder; fi"
stand_in ctest 'exit 0'

tree=$work/tree
mkdir -p "$tree"
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$tree"

run_set="cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-l10n-tools
  qt6-tools-dev libasio-dev fonts-dejavu-core libqt6svg6"
test_tools="xvfb xauth dbus at-spi2-core python3-pyatspi libgtest-dev libgmock-dev googletest
  clang libclang-rt-dev clang-format lld llvm iproute2 util-linux nmap"
packaging="librsvg2-bin icnsutils desktop-file-utils appstream dpkg-dev file lintian"

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# case NAME INSTALLED(none|all) "MUST" "MUST-NOT" COMMAND...: the packages apt-get was asked
# to install hold every MUST and no MUST-NOT ("nothing" as MUST: apt-get installs nothing).
# Every apt-get ran with the noninteractive frontend and waiting for the package lock, and
# the command said it may wait. As root, or as a sudo user where AS_USER=1.
case_() {
  local name=$1 installed=$2 must=$3 must_not=$4 asked p out line
  shift 4
  : >"$log"
  : >"$work/apt.log"
  rm -f "$work/all-installed" "$work/as-user"
  [[ $installed == all ]] && : >"$work/all-installed"
  [[ ${AS_USER:-0} == 1 ]] && : >"$work/as-user"
  if ! out=$(cd "$tree" && PATH=$bin:$PATH DISPLAY=:99 "$@" 2>&1); then
    fail "$name: $* failed: $out"
    return
  fi
  while read -r line; do
    [[ $line == "frontend=noninteractive -o DPkg::Lock::Timeout="[1-9]* ]] ||
      fail "$name: apt-get ran as: $line"
  done <"$work/apt.log"
  if [[ -s $work/apt.log && $out != *"waits up to"*"for it"* ]]; then
    fail "$name: did not say that it may wait for the package lock"
  fi
  if [[ ${AS_USER:-0} == 1 && -s $work/apt.log ]] && ! grep -q '^sudo env DEBIAN_FRONTEND' "$log"; then
    fail "$name: as a user, apt-get was not run through sudo"
  fi
  asked=" $(sed -n 's/^apt-get -o [^ ]* install -y -qq --no-install-recommends //p' "$log" | tr '\n' ' ') "
  if [[ $must == nothing ]]; then
    [[ $asked == "  " ]] || fail "$name: asked for$asked"
  fi
  for p in $must; do
    [[ $p == nothing || $asked == *" $p "* ]] || fail "$name: $p not asked for"
  done
  for p in $must_not; do
    [[ $asked != *" $p "* ]] || fail "$name: asked for $p"
  done
  echo "ok   $name:${asked% }"
}

case_ "run.sh" none "$run_set" "$test_tools $packaging orca xdotool npm" scripts/run.sh
grep -qx "norvale-finder started" "$log" || fail "run.sh did not start the program"
case_ "test.sh" none "$run_set $test_tools" "$packaging orca npm" scripts/test.sh
case_ "run set, NF_WITH_PACKAGING=1" none "$run_set $packaging" "$test_tools" \
  env NF_WITH_PACKAGING=1 scripts/install-deps.sh run
case_ "test set, NF_WITH_SCREEN_READER=1" none "$run_set $test_tools orca xdotool" "$packaging" \
  env NF_WITH_SCREEN_READER=1 scripts/install-deps.sh test
case_ "run set, NF_WITH_SCREENSHOTS=1" none "$run_set xvfb xdotool imagemagick" "$packaging orca" \
  env NF_WITH_SCREENSHOTS=1 scripts/install-deps.sh run
AS_USER=1 case_ "run.sh, as a sudo user" none "$run_set" "$test_tools $packaging" scripts/run.sh
AS_USER=1 case_ "test.sh, as a sudo user" none "$run_set $test_tools" "$packaging" scripts/test.sh
# Without a display run.sh says so, and installs, builds and starts nothing.
: >"$log"
if out=$(cd "$tree" && PATH=$bin:$PATH env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  scripts/run.sh 2>&1); then
  fail "run.sh without a display succeeded"
fi
[[ $out == *"there is no display to open the window on"* ]] || fail "run.sh without a display said: $out"
[[ ! -s $log ]] || fail "run.sh without a display ran: $(tr '\n' ';' <"$log")"
echo "ok   run.sh without a display: ${out%%$'\n'*}"
case_ "run.sh, everything installed" all nothing "" scripts/run.sh
case_ "test.sh, everything installed" all nothing "" scripts/test.sh

exit $((failures > 0))
