#!/usr/bin/python3
"""Finds the prefix entry's arrow of the process PID over AT-SPI, as a screen reader does,
prints its role and action names, then presses it through its first action, as a screen
reader's click does. Prints "role:NAME", "actions:A,B", "pressed:True|False", or "no arrow".
Usage: atspi_arrow.py PID"""
import sys

import pyatspi

from atspi_find import find

ARROW_NAME = "Show the networks of this computer"


def main():
    pid = int(sys.argv[1])
    arrow = find(pid, (pyatspi.ROLE_PUSH_BUTTON,), ARROW_NAME)
    if arrow is None:
        print("no arrow")
        return 1
    # By the role itself: its name differs between AT-SPI versions ("push button" on
    # Debian 12, "button" on Debian 13).
    role = "push button" if arrow.getRole() == pyatspi.ROLE_PUSH_BUTTON else arrow.getRoleName()
    print(f"role:{role}")
    action = arrow.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    print("actions:" + ",".join(names))
    print(f"pressed:{action.doAction(0)}")
    return 0


sys.exit(main())
