#!/bin/sh
# Runs a command on a virtual X display with a session bus and the accessibility bus up,
# and a client reading the accessibility tree all along, as on a desktop where a screen
# reader is running. The buses are this run's own: the accessibility bus's socket goes in a
# runtime folder made for the run (without one it would go in ~/.cache/at-spi/bus, shared
# with every other run of the same user, and the first run to end would take it from the
# rest). Xvfb picks a free display number itself (-displayfd), so runs started at the same
# moment on one machine never race for the same number.
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime dbus-run-session -- sh -c '
  here=$1; shift
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
  ready=$XDG_RUNTIME_DIR/display
  mkfifo "$ready" || exit 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$ready" # the number once Xvfb accepts clients; nothing if it failed
  if [ -z "$number" ]; then
    echo "with-a11y-bus.sh: Xvfb did not start" >&2
    kill "$launcher" 2>/dev/null
    exit 1
  fi
  DISPLAY=:$number QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 sh -c "
    /usr/bin/python3 \"$here/atspi_reader.py\" &
    reader=\$!
    \"\$@\"
    status=\$?
    kill \$reader 2>/dev/null
    exit \$status" sh "$@"
  status=$?
  kill "$xvfb" "$launcher" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  exit $status' sh "$here" "$@"
status=$?
rm -rf "$runtime"
exit $status
