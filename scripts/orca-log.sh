#!/usr/bin/env bash
# Runs the program under the Orca screen reader on a virtual display, in a private network
# where 127 devices answer, presses Scan five times 0.3 s apart, and prints what Orca spoke
# (from its debug log); with "panel", opens the About panel instead of scanning; with
# "keyboard", scans once and moves the keyboard onto the list's rows; with "entry", presses
# real keys in the prefix entry (Home, End, Ctrl+Left/Right) and in its list of offers
# (Down, arrows, Return, Escape) in a network of two interfaces. Needs root for the
# private network, and xdotool for "entry".
#   scripts/orca-log.sh [scan|panel|keyboard|entry] [debug-log-file]
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_SCREEN_READER=1 scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(getconf _NPROCESSORS_ONLN)" --target a11y_harness
what=${1:-scan}
log=$(realpath -m "${2:-build/dev/orca-debug.txt}")
harness=$(realpath build/dev/tests/ui/a11y_harness)
dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a sh -c "
    orca --replace --debug-file=\"$1\" >/dev/null 2>&1 &
    orca=\$!
    sleep 4
    \"$2\" \"$3\"
    status=\$?
    sleep 2
    kill \$orca
    exit \$status"
  status=$?
  kill "$launcher" 2>/dev/null
  exit $status' sh "$log" "$harness" "$what"
grep "SPEECH OUTPUT" "$log"
