#!/usr/bin/python3
"""Reads the results list of the process PID over AT-SPI, as a screen reader does, and prints
one line per row: its role, its name and its action names. Then performs the first action
of the first link row. With "describe", prints each row's role, name and description
instead, and performs nothing; with "focused", only the name of the row that has the
focus. Usage: atspi_rows.py PID [describe|focused]"""
import sys

import pyatspi

from atspi_find import find


def main():
    pid = int(sys.argv[1])
    describe = sys.argv[2:] == ["describe"]
    focused = sys.argv[2:] == ["focused"]
    results = find(pid, (pyatspi.ROLE_LIST,), "Results")
    if results is None:
        print("no results list")
        return 1
    first_link = None
    for index in range(results.childCount):
        row = results.getChildAtIndex(index)
        if focused:
            if row.getState().contains(pyatspi.STATE_FOCUSED):
                print(row.name)
            continue
        if describe:
            print(f"{row.getRoleName()}|{row.name}|{row.description}")
            continue
        actions = []
        try:
            action = row.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            pass
        print(f"{row.getRoleName()}|{row.name}|{','.join(actions)}")
        if first_link is None and row.getRole() == pyatspi.ROLE_LINK:
            first_link = row
    if first_link is not None and not focused:
        first_link.queryAction().doAction(0)
    return 0


sys.exit(main())
