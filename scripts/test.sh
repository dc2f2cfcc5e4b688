#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test, and
# names each skipped test with its reason (scripts/skipped-tests.sh). Fails when no test ran.
# On macOS: the tests against the Qt scripts/mac-qt.sh chooses and Homebrew's GoogleTest
# (those that need Linux skip themselves or are not built), with the loopback addresses the
# fake LAN needs made first (sudo asks for your password, or the command is printed for you).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(getconf _NPROCESSORS_ONLN)
if [[ $(uname -s) == Darwin ]]; then
  # The fake LAN puts devices on 127.0.0.0 to 127.0.0.255; macOS assigns 127.0.0.1 alone.
  loopback=$(ifconfig lo0)
  if ! grep -q 'inet 127\.0\.0\.254 ' <<<"$loopback"; then
    aliases='for n in 0 $(seq 2 255); do sudo ifconfig lo0 alias 127.0.0.$n up; done'
    if sudo -n true 2>/dev/null || [[ -t 0 ]]; then
      echo "test.sh: giving lo0 the addresses 127.0.0.0-255 for the fake LAN (sudo)"
      for n in 0 $(seq 2 255); do sudo ifconfig lo0 alias "127.0.0.$n" up; done
    else
      echo "test.sh: the fake LAN needs loopback addresses 127.0.0.0-255; run this, then again:" >&2
      echo "  $aliases" >&2
      exit 1
    fi
  fi
  # GoogleTest (and Homebrew's Qt) are linked into the Homebrew prefix from their own kegs.
  . scripts/mac-qt.sh
  cmake --preset dev -DNF_BUILD_TESTS=ON -DNF_BUILD_BENCH=OFF \
    -DCMAKE_PREFIX_PATH="$nf_qt_prefix" -DCMAKE_OSX_DEPLOYMENT_TARGET="$nf_osx_target" >/dev/null
  export QT_QPA_PLATFORM=offscreen
else
  cmake --preset dev >/dev/null
fi
cmake --build --preset dev -j"$jobs"
status=0
# ctest's own words are kept for the list of skipped tests (its "did not run" list).
ctest_output=build/dev/Testing/ctest-output.txt
mkdir -p build/dev/Testing
ctest --preset dev -j"$jobs" --no-tests=error 2>&1 | tee "$ctest_output" || status=${PIPESTATUS[0]}
scripts/skipped-tests.sh "$ctest_output" build/dev/Testing/Temporary/LastTest.log dev
if [[ $(uname -s) == Darwin ]]; then
  echo "lo0 keeps the fake LAN's addresses until the Mac restarts; to remove them now, run:"
  echo '  for n in 0 $(seq 2 255); do sudo ifconfig lo0 -alias 127.0.0.$n; done'
fi
exit "$status"
