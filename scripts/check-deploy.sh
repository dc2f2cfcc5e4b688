#!/usr/bin/env bash
# Proves Qt's deployment script where it can run (Linux, Qt 6.5 or later): installs the
# program with its own Qt into a staging folder, starts it there (offscreen), and checks
# that every Qt library it maps comes from that folder, then that SIGTERM ends it with
# status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset package -B build/deploy -DNF_DEPLOY_QT=ON >/dev/null
cmake --build build/deploy -j"$(getconf _NPROCESSORS_ONLN)"
stage=$(mktemp -d)
pid=""
trap 'if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$stage"' EXIT
cmake --install build/deploy --prefix "$stage" >/dev/null
ls "$stage"/lib/libQt6Core.so.6 >/dev/null

# Started in a network namespace of its own where that can be had, so nothing it does at
# start-up can reach a network.
launcher=()
unshare -n true 2>/dev/null && launcher=(unshare -n)
QT_QPA_PLATFORM=offscreen "${launcher[@]}" "$stage/bin/norvale-finder" &
pid=$!
for _ in $(seq 100); do
  grep -q 'SigCgt:.*' "/proc/$pid/status" 2>/dev/null &&
    grep -q libQt6Widgets "/proc/$pid/maps" 2>/dev/null && break
  sleep 0.1
done
sleep 1
target=$(pgrep -P "$pid" norvale-finder || echo "$pid")
qt=$(grep -o '/[^ ]*libQt6[^ ]*' "/proc/$target/maps" | sort -u)
echo "$qt"
if [[ -z $qt ]] || grep -qv "^$stage/" <<<"$qt"; then
  echo "check-deploy: Qt libraries mapped from outside the staging folder" >&2
  exit 1
fi
kill -TERM "$pid"
wait "$pid"
pid=""
echo "deploy OK: the program runs on the Qt deployed with it"
