#!/usr/bin/env bash
# Installs what building and running needs (no test tool), builds the program optimised, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
if [[ $(uname -s) == Darwin ]]; then
  # Homebrew ships Qt as one keg per module (qtbase, qttools, ...) and Qt looks for its
  # components beside its own package: only the Homebrew prefix, where every keg's CMake
  # packages are linked, holds them all.
  cmake --preset run -DCMAKE_PREFIX_PATH="$(brew --prefix)" >/dev/null
  cmake --build --preset run --target norvale-finder -j"$(sysctl -n hw.ncpu)"
  exec open -W "build/run/main/Norvale Finder.app"
fi
cmake --preset run >/dev/null
cmake --build --preset run --target norvale-finder -j"$(getconf _NPROCESSORS_ONLN)"
exec build/run/main/norvale-finder
