"""Prints, for a number of seconds, the focus and text events every application sends over
AT-SPI, as a screen reader hears them: one line per event, with the local time (as in
Orca's debug log), the event, the object's role and name, and the text inserted or
deleted. Usage: atspi_events.py SECONDS"""
import sys
import time

import pyatspi
from gi.repository import GLib

EVENTS = (
    "object:state-changed:focused",
    "object:text-changed:insert",
    "object:text-changed:delete",
)


def stamp():
    now = time.time()
    return time.strftime("%H:%M:%S", time.localtime(now)) + ".%03d" % (now % 1 * 1000)


def heard(event):
    try:
        what = "%s | %s" % (event.source.getRoleName(), event.source.name)
    except Exception:  # the object is gone already
        what = "(gone)"
    extra = ""
    if event.type.startswith("object:text-changed"):
        extra = " %r" % (event.any_data,)
    elif event.type == "object:state-changed:focused":
        extra = " %d" % event.detail1
    print("%s - ATSPI: %s [%s]%s" % (stamp(), event.type, what, extra), flush=True)


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 20
    for name in EVENTS:
        pyatspi.Registry.registerEventListener(heard, name)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
