#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(getconf _NPROCESSORS_ONLN)"
ctest --preset dev -j"$(getconf _NPROCESSORS_ONLN)"
