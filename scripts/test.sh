#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test, and
# says which tests were skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(getconf _NPROCESSORS_ONLN)"
status=0
ctest --preset dev -j"$(getconf _NPROCESSORS_ONLN)" || status=$?
log=build/dev/Testing/Temporary/LastTest.log
if grep -qE '\[  SKIPPED \]|^SKIP   :' "$log" 2>/dev/null; then
  echo "Skipped, and why (the whole output of every test is in $log):"
  grep -E -A1 ': Skipped$|^SKIP   :' "$log" | grep -vE '^--$|^\s*Loc:' | sed 's/^/  /'
fi
exit "$status"
