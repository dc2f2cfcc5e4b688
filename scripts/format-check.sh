#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is formatted as .clang-format says
# (clang-format --dry-run -Werror): the one list of files for CI and the Debian trixie
# stage, which checks a copy of the tree that is not a git checkout.
#   scripts/format-check.sh          check;   scripts/format-check.sh -i   reformat in place
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run -Werror)
[[ ${1:-} == -i ]] && mode=(-i)
clang-format --version
find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
  -print0 | sort -z | xargs -0 clang-format "${mode[@]}"
