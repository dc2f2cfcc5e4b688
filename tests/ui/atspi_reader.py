#!/usr/bin/python3
"""Reads the accessibility tree the way a screen reader does: the whole tree of every
application now and then, and on every event the event's object, its parent and their
children. Runs until it is terminated; prints how many objects it read and the longest
any one of them took to answer."""
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

visited = 0
longest = 0.0


def read(accessible, depth):
    global visited, longest
    if accessible is None or depth < 0:
        return
    try:
        asked = time.monotonic()
        _ = accessible.name, accessible.getRole(), accessible.getState()
        longest = max(longest, time.monotonic() - asked)
        visited += 1
        for index in range(accessible.childCount):
            read(accessible.getChildAtIndex(index), depth - 1)
    except Exception:  # an object that went away while it was read, as for any client
        pass


def on_event(event):
    read(event.source, 1)
    try:
        read(event.source.parent, 1)
    except Exception:
        pass


def walk():
    read(pyatspi.Registry.getDesktop(0), 8)
    return True


def stop(*_):
    print(f"reader: {visited} objects read, the longest answer took {longest * 1000:.0f} ms",
          file=sys.stderr)
    pyatspi.Registry.stop()


pyatspi.Registry.registerEventListener(
    on_event, "object:children-changed", "object:state-changed", "object:property-change",
    "object:visible-data-changed", "focus:")
GLib.timeout_add(100, walk)
signal.signal(signal.SIGTERM, stop)
pyatspi.Registry.start()
