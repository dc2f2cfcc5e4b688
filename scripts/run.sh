#!/usr/bin/env bash
# Installs what building and running needs (no test tool), builds the program optimised, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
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
