#!/usr/bin/env bash
# Installs what building and running needs (no test tool), builds the program optimised, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window needs a desktop's display: say so before installing and building anything.
# (QT_QPA_PLATFORM names another way to show it, such as offscreen.)
if [[ $(uname -s) != Darwin && -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} &&
  -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "run.sh: there is no display to open the window on (neither DISPLAY, for X11, nor" >&2
  echo "WAYLAND_DISPLAY, for Wayland, is set). Run it in a terminal of a desktop session, or" >&2
  echo "over ssh -X; to build the program without starting it:" >&2
  echo "  scripts/install-deps.sh run && cmake --preset run && cmake --build --preset run" >&2
  exit 1
fi
scripts/install-deps.sh run
if [[ $(uname -s) == Darwin ]]; then
  # Qt as scripts/mac-qt.sh chooses (Homebrew's from macOS 14, else the official one) and
  # Homebrew's prefix, where every keg's CMake packages are linked (Qt's modules are kegs of
  # their own, found only beside each other there); built for the macOS that Qt supports.
  . scripts/mac-qt.sh
  cmake --preset run -DCMAKE_PREFIX_PATH="$nf_qt_prefix" \
    -DCMAKE_OSX_DEPLOYMENT_TARGET="$nf_osx_target" >/dev/null
  cmake --build --preset run --target norvale-finder -j"$(sysctl -n hw.ncpu)"
  exec open -W "build/run/main/Norvale Finder.app"
fi
cmake --preset run >/dev/null
cmake --build --preset run --target norvale-finder -j"$(getconf _NPROCESSORS_ONLN)"
exec build/run/main/norvale-finder
