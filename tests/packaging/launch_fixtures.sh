#!/usr/bin/env bash
# The bundle check's launch (scripts/launch-check.sh, what check-bundle.sh runs on a Mac)
# against stand-in programs in a bundle whose path has spaces, as a mounted .dmg's has:
# each stand-in acts as the program would under dyld, printing the libraries it "loads"
# only when DYLD_PRINT_LIBRARIES=1 reached it, and refusing to start on the offscreen
# platform, which the bundle does not hold.   launch_fixtures.sh LAUNCH_CHECK_SCRIPT
set -euo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As the CTest environment of the window tests has it: the launch must not pass it on.
export QT_QPA_PLATFORM=offscreen

# stand_in NAME BODY: a bundle "NAME/Norvale Finder.app" whose program runs BODY after the
# common start (which prints dyld's lines for the bundle's own Qt and Cocoa plugin).
stand_in() {
  local contents="$work/$1 volume/Norvale Finder.app/Contents"
  mkdir -p "$contents/MacOS" "$contents/PlugIns/platforms" \
    "$contents/Frameworks/QtCore.framework/Versions/A"
  : >"$contents/PlugIns/platforms/libqcocoa.dylib"
  : >"$contents/Frameworks/QtCore.framework/Versions/A/QtCore"
  cat >"$contents/MacOS/Norvale Finder" <<EOF
#!/usr/bin/env bash
here=\$(cd "\$(dirname "\$0")/.." && pwd)
if [[ -n \${QT_QPA_PLATFORM:-} ]]; then
  echo "qt.qpa.plugin: Could not find the Qt platform plugin \"\$QT_QPA_PLATFORM\"" >&2
  exit 134
fi
if [[ \${DYLD_PRINT_LIBRARIES:-} == 1 ]]; then
  echo "dyld[\$\$]: <0A1B> /usr/lib/libSystem.B.dylib" >&2
  echo "dyld[\$\$]: <2C3D> \$here/MacOS/../Frameworks/QtCore.framework/Versions/A/QtCore" >&2
  echo "dyld[\$\$]: <4E5F> \$here/PlugIns/platforms/libqcocoa.dylib" >&2
fi
$2
EOF
  chmod +x "$contents/MacOS/Norvale Finder"
}

failures=0
# expect NAME accept|REASON
expect() {
  local name=$1 want=$2 out status=0
  local contents="$work/$name volume/Norvale Finder.app/Contents"
  out=$("$check" "$contents" "$contents/MacOS/Norvale Finder" 2>&1) || status=$?
  if [[ $want == accept ]]; then
    if ((status == 0)); then
      echo "ok   $name: accepted: $out"
    else
      echo "FAIL $name: refused: $out"
      failures=$((failures + 1))
    fi
  elif ((status != 0)) && grep -qF -- "$want" <<<"$out"; then
    echo "ok   $name: refused: $(head -2 <<<"$out" | tr '\n' ' ')"
  else
    echo "FAIL $name: expected a refusal saying \"$want\", got (status $status): $out"
    failures=$((failures + 1))
  fi
}

# Runs until it is told to end, as the program does.
stand_in runs 'trap "exit 0" TERM; while :; do sleep 0.2; done'
expect runs accept

stand_in homebrew 'echo "dyld[$$]: <6A7B> /opt/homebrew/opt/qtbase/lib/QtGui.framework/Versions/A/QtGui" >&2
trap "exit 0" TERM; while :; do sleep 0.2; done'
expect homebrew "loaded libraries from outside the bundle:"

stand_in crashes 'echo "could not connect to the window server" >&2; exit 6'
expect crashes "ended within 5 s (status 6)"

# Ignores SIGTERM: ended all the same, and the check still judges what it loaded.
stand_in stubborn 'trap "" TERM; while :; do sleep 0.2; done'
expect stubborn accept

exit $((failures > 0))
