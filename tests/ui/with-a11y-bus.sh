#!/bin/sh
# Runs a command on a virtual X display with a session bus and the accessibility bus up,
# as on a desktop where a screen reader is running.
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a "$@"
  status=$?
  kill "$launcher" 2>/dev/null
  exit $status' sh "$@"
