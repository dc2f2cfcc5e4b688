"""Finds an object of a process's accessibility tree over AT-SPI, as a screen reader looks
one up: by its role and its name."""
import pyatspi

# Deep enough for the window's widgets; a deeper tree is not walked.
DEPTH = 12

# How long a call may wait for the window's answer. AT-SPI's own limit is 800 ms; on a busy
# machine the window may answer later, the call then raises, and the object it asked for is
# taken for one that is not there. These clients read what the tree says, not how fast
# (bench/window_bench measures the slowest answer), so they wait as a patient reader would.
ANSWER_TIMEOUT_MS = 15000
pyatspi.setTimeout(ANSWER_TIMEOUT_MS, -1)


def find_in(accessible, roles, name, depth):
    if accessible is None or depth < 0:
        return None
    try:
        if accessible.getRole() in roles and accessible.name == name:
            return accessible
        for index in range(accessible.childCount):
            found = find_in(accessible.getChildAtIndex(index), roles, name, depth - 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


def find(pid, roles, name):
    """The first object of process pid with one of roles and the given name, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            found = find_in(app, roles, name, DEPTH)
            if found is not None:
                return found
    return None
