#!/usr/bin/python3
"""Reads the scan's progress bar of the process PID over AT-SPI, as a screen reader does,
and prints "role|name|value|minimum|maximum|showing", or "none" when there is no such bar.
Usage: atspi_progress.py PID"""
import sys

import pyatspi

from atspi_find import find


def main():
    bar = find(int(sys.argv[1]), (pyatspi.ROLE_PROGRESS_BAR,), "Scan progress")
    if bar is None:
        print("none")
        return 0
    value = bar.queryValue()
    showing = bar.getState().contains(pyatspi.STATE_SHOWING)
    print(f"{bar.getRoleName()}|{bar.name}|{value.currentValue:g}|{value.minimumValue:g}|"
          f"{value.maximumValue:g}|{'showing' if showing else 'hidden'}")
    return 0


sys.exit(main())
