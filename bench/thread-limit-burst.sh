#!/usr/bin/env bash
# Runs the window benchmark's burst under thread limits: the devices are served from outside
# the limit, the benchmark inside a pids control group whose pids.max is each MAX in turn.
# Needs root and a pids controller; run it in a loopback-only namespace.
#
#   bench/thread-limit-burst.sh BUILD_DIR GROUP_DIR MAX...
#   e.g. bench/thread-limit-burst.sh build/release /sys/fs/cgroup/pids/nf-bench 6 12 24
#   (cgroup v2: /sys/fs/cgroup/nf-bench, with +pids in the parent's cgroup.subtree_control)
set -euo pipefail
bench=$1/bench/window_bench
group=$2
shift 2
mkdir -p "$group"
refused() { awk '$1 == "max" { print $2 }' "$group/pids.events"; }

"$bench" devices >"${TMPDIR:-/tmp}/nf-devices-port" &
devices=$!
trap 'kill $devices; echo max >"$group/pids.max"' EXIT
sleep 1
port=$(head -n 1 "${TMPDIR:-/tmp}/nf-devices-port")

for max in "$@"; do
  echo "== pids.max $max (the benchmark's threads and the timeout wrapping it)"
  before=$(refused)
  status=0
  (
    echo "$BASHPID" >"$group/cgroup.procs"
    echo "$max" >"$group/pids.max"
    QT_QPA_PLATFORM=offscreen exec timeout 180 "$bench" burst "$port"
  ) >"${TMPDIR:-/tmp}/nf-burst.out" 2>&1 || status=$?
  grep -v -E 'XDG_RUNTIME_DIR|propagateSizeHints' "${TMPDIR:-/tmp}/nf-burst.out" || true
  # 124: still not done after 180 s, the window stopped.
  echo "exit status $status; thread creations the limit refused: $(($(refused) - before))"
done
