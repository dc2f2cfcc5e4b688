#!/usr/bin/env python3
"""Fails when a parallel Makefile build may make one generated file twice at once.

Makefiles copy a custom command's rule into every target that uses its output. When two
such targets do not wait for each other, `make -j` runs both copies side by side, and one
may truncate the file while the other's consumer reads it (a program built without its
translation, an icon made from half a picture). Reads the build tree's own makefiles:
which target makes what, and which target waits for which.

Usage: generated_once.py BUILD_DIR. Exit 77 (skipped) for other generators.
"""
import collections
import pathlib
import re
import sys

SKIPPED = 77


def targets_and_outputs(build):
    """Maps each generated file to the targets whose makefiles hold a rule that makes it."""
    makers = collections.defaultdict(set)
    generating = re.compile(r'^(\S+):[^\n]*\n\t@\$\(CMAKE_COMMAND\) -E cmake_echo_color[^\n]*'
                            r'"Generating', re.M)
    for makefile in build.glob('**/CMakeFiles/*.dir/build.make'):
        target = makefile.parent.relative_to(build).as_posix()
        for match in generating.finditer(makefile.read_text()):
            makers[match.group(1)].add(target)
    return makers


def waits_for(build):
    """Maps each target to the targets it waits for, directly."""
    edges = collections.defaultdict(set)
    rule = re.compile(r'^(\S+\.dir)/all: (\S+\.dir)/all$', re.M)
    for match in rule.finditer((build / 'CMakeFiles' / 'Makefile2').read_text()):
        edges[match.group(1)].add(match.group(2))
    return edges


def reaches(edges, start, goal):
    seen, todo = set(), [start]
    while todo:
        target = todo.pop()
        if target == goal:
            return True
        if target not in seen:
            seen.add(target)
            todo.extend(edges.get(target, ()))
    return False


def main():
    build = pathlib.Path(sys.argv[1])
    cache = (build / 'CMakeCache.txt').read_text()
    if 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' not in cache:
        print('generated_once: only Makefiles copy rules into each target; skipped')
        return SKIPPED
    edges = waits_for(build)
    if not edges:
        print('generated_once: no target dependencies found in CMakeFiles/Makefile2; '
              'this CMake writes its makefiles differently; skipped')
        return SKIPPED
    faults = []
    for output, targets in sorted(targets_and_outputs(build).items()):
        ordered = sorted(targets)
        for i, first in enumerate(ordered):
            for second in ordered[i + 1:]:
                if not reaches(edges, first, second) and not reaches(edges, second, first):
                    faults.append(f'{output}: made by both {first} and {second}, '
                                  'neither waiting for the other')
    for fault in faults:
        print(fault)
    if not faults:
        print('generated_once: every generated file is made by one target at a time')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
