#!/usr/bin/python3
"""Reads the prefix entry of the process PID over AT-SPI, as a screen reader does when the
caret moves: the character, the word and the line at offsets 0, n-1 and n. Each question
may take at most a second (a longer wait fails as "timeout"). Prints the entry's text,
then one line per question, after "text:" and the text: offset|boundary|text|start|end|milliseconds.
Usage: atspi_text.py PID"""
import sys
import time

import pyatspi
from gi.repository import Atspi

from atspi_find import find

ENTRY_NAME = "Enter Subnet (e.g., 192.168.1):"
LIMIT_MS = 1000
BOUNDARIES = [("char", pyatspi.TEXT_BOUNDARY_CHAR),
              ("word", pyatspi.TEXT_BOUNDARY_WORD_START),
              ("line", pyatspi.TEXT_BOUNDARY_LINE_START)]


def main():
    pid = int(sys.argv[1])
    entry = find(pid, (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), ENTRY_NAME)
    if entry is None:
        print("no entry")
        return 1
    Atspi.set_timeout(LIMIT_MS, -1)
    text = entry.queryText()
    whole = text.getText(0, -1)
    print(f"text:{whole}")
    length = text.characterCount
    for offset in sorted({0, max(length - 1, 0), length}):
        for name, boundary in BOUNDARIES:
            asked = time.monotonic()
            try:
                answer, start, end = text.getTextAtOffset(offset, boundary)
            except Exception:
                print(f"{offset}|{name}|timeout")
                continue
            took = (time.monotonic() - asked) * 1000
            print(f"{offset}|{name}|{answer}|{start}|{end}|{took:.0f}")
    return 0


sys.exit(main())
