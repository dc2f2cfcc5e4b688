#!/usr/bin/env bash
# The project's Asio lookup (cmake/FindAsio.cmake, with the floor of cmake/AsioFloor.cmake as
# the top CMakeLists.txt asks for it), configured in a small project of its own against
# Asio headers made here with a given version: where it finds them (CMAKE_PREFIX_PATH,
# HOMEBREW_PREFIX, `brew --prefix asio`), and which versions each platform takes, a too old
# one refused with "Asio too old".   asio_floor.sh SOURCE_DIR [CMAKE]
set -euo pipefail
src=$(cd "$1" && pwd)
cmake=${2:-$(command -v cmake)}
top=$(cd "$(mktemp -d)" && pwd -P) # (a Mac's temporary folder is behind a link)
trap 'rm -rf "$top"' EXIT
# As deep as a Mac's temporary folder (/private/var/folders/xx/.../T/tmp.XXXXXXXX), whose
# paths make CMake wrap its error messages: a path is then on a line of its own.
work=$top/private/var/folders/8k/8k48jl6d249_n_qfxwsl6xvm0000gn/T/tmp.Mac0Path
mkdir -p "$work"

# asio_at PREFIX VERSION-NUMBER: Asio's two headers, as much of them as the lookup reads.
asio_at() {
  mkdir -p "$1/include/asio"
  echo '#pragma once' >"$1/include/asio.hpp"
  printf '#define ASIO_VERSION %s // made here\n' "$2" >"$1/include/asio/version.hpp"
}
# The lookup as the top CMakeLists.txt makes it, for the platform given.
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(AsioLookup LANGUAGES NONE)
list(APPEND CMAKE_MODULE_PATH "$src/cmake")
include(AsioFloor)
nf_asio_floor(nf_asio_floor "\${NF_SYSTEM}")
find_package(Asio \${nf_asio_floor} REQUIRED)
message(STATUS "asio: \${Asio_VERSION} in \${Asio_INCLUDE_DIR}")
EOF
# A brew on PATH that knows where its asio keg is.
mkdir -p "$work/bin"
printf '#!/bin/sh\n[ "$*" = "--prefix asio" ] && echo %s\n' "$work/brew-keg" >"$work/bin/brew"
chmod +x "$work/bin/brew"
asio_at "$work/brew-keg" 103800
asio_at "$work/homebrew-prefix" 103002

failures=0
row=0
# system, where the headers are (prefix: CMAKE_PREFIX_PATH; homebrew: HOMEBREW_PREFIX;
# brew: only brew on PATH knows), ASIO_VERSION, expected: "found VERSION FOLDER" (the folder
# holding include/) or too-old.
while read -r system where number expected; do
  row=$((row + 1))
  build=$work/build-$row
  env_args=(PATH="/usr/bin:/bin")
  args=()
  case $where in
    prefix)
      asio_at "$work/prefix-$row" "$number"
      args=(-DCMAKE_PREFIX_PATH="$work/prefix-$row")
      ;;
    homebrew) env_args+=(HOMEBREW_PREFIX="$work/homebrew-prefix") ;;
    brew) env_args=(PATH="$work/bin:/usr/bin:/bin") ;;
  esac
  # Debian's own Asio in /usr/include would answer first where no prefix is given.
  args+=(-DCMAKE_IGNORE_PREFIX_PATH="/usr;/usr/local")
  if out=$(env -i "${env_args[@]}" "$cmake" -S "$work/project" -B "$build" -DNF_SYSTEM="$system" \
    "${args[@]}" 2>&1); then
    got="found $(sed -n 's|^-- asio: \([0-9.]*\) in '"$work"'/\([^/]*\)/include$|\1 \2|p' <<<"$out")"
  # (CMake wraps an error message at 80 columns: read as one line.)
  elif tr '\n' ' ' <<<"$out" | tr -s ' ' | grep -q "Asio too old: Asio [0-9.]* (in $work/"; then
    got=too-old
  else
    got="failed: $out"
  fi
  if [[ $got == "$expected" ]]; then
    echo "ok   $system, Asio $number from $where: $got"
  else
    echo "FAIL $system, Asio $number from $where: expected $expected, got $got"
    failures=$((failures + 1))
  fi
done <<'TABLE'
Darwin prefix 102201 too-old
Darwin prefix 102400 too-old
Darwin prefix 102600 found 1.26.0 prefix-3
Darwin prefix 103002 found 1.30.2 prefix-4
Darwin homebrew 103002 found 1.30.2 homebrew-prefix
Darwin brew 103800 found 1.38.0 brew-keg
Linux prefix 102201 found 1.22.1 prefix-7
Linux prefix 102100 too-old
TABLE
exit $((failures > 0))
