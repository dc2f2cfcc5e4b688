#!/bin/sh
# Runs a command on a virtual X display with a session bus and the accessibility bus up,
# and a client reading the accessibility tree all along, as on a desktop where a screen
# reader is running. The buses are this run's own: the accessibility bus's socket goes in a
# runtime folder made for the run (without one it would go in ~/.cache/at-spi/bus, shared
# with every other run of the same user, and the first run to end would take it from the
# rest).
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime dbus-run-session -- sh -c '
  here=$1; shift
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a sh -c "
    /usr/bin/python3 \"$here/atspi_reader.py\" &
    reader=\$!
    \"\$@\"
    status=\$?
    kill \$reader 2>/dev/null
    exit \$status" sh "$@"
  status=$?
  kill "$launcher" 2>/dev/null
  exit $status' sh "$here" "$@"
status=$?
rm -rf "$runtime"
exit $status
