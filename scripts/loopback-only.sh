#!/usr/bin/env bash
# Runs a command in a private network namespace that has the loopback alone, optionally on a virtual display with a screenshot.
#
#   scripts/loopback-only.sh COMMAND [ARG...]
#   scripts/loopback-only.sh --screenshot OUT.png [--size WxH] [--steps STEPS] -- COMMAND [ARG...]
#
# Nothing the command sends can leave the machine: a scan started in there reaches 127.0.0.0/8
# and nothing else, and its ports are its own (no other program on this machine shares that
# loopback). Needs root or user namespaces (unshare from util-linux, ip from iproute2); ends
# with status 3, saying so, where neither is available.
#
# --screenshot starts a virtual X display (Xvfb) in the namespace, runs the command there,
# waits for its window, runs STEPS (xdotool commands separated by ";", and "sleep N"; default
# "sleep 1"), saves the whole screen to OUT.png and ends the command. Needs xvfb, xdotool and
# imagemagick (NF_WITH_SCREENSHOTS=1 scripts/install-deps.sh run installs them).
set -euo pipefail

usage() {
    echo "usage: scripts/loopback-only.sh [--screenshot OUT.png [--size WxH] [--steps STEPS] --] COMMAND [ARG...]" >&2
    exit 2
}

shot="" size=900x700 steps="sleep 1"
if [[ ${1:-} == --screenshot ]]; then
    [[ $# -ge 2 ]] || usage
    shot=$(realpath -m "$2")
    shift 2
    while [[ ${1:-} == --* && ${1:-} != -- ]]; do
        case $1 in
        --size) size=${2:?}; shift 2 ;;
        --steps) steps=${2:?}; shift 2 ;;
        *) usage ;;
        esac
    done
    [[ ${1:-} == -- ]] && shift
    for tool in Xvfb xdotool import; do
        command -v "$tool" >/dev/null || {
            echo "loopback-only: --screenshot needs $tool (NF_WITH_SCREENSHOTS=1 scripts/install-deps.sh run)" >&2
            exit 2
        }
    done
fi
[[ $# -gt 0 ]] || usage

# What runs inside the namespace: loopback up, then the command (or the screenshot around it).
inside() {
    ip link set lo up
    if [[ -z $shot ]]; then
        exec "$@"
    fi
    local runtime displayfile xpid app window="" step
    runtime=$(mktemp -d)
    displayfile=$runtime/display
    # -displayfd: Xvfb picks a display number free on this machine (its lock files are shared).
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [[ -s $displayfile ]] && break; sleep 0.1; done
    [[ -s $displayfile ]] || { echo "loopback-only: Xvfb did not start" >&2; kill "$xpid"; exit 1; }
    export DISPLAY=":$(head -n1 "$displayfile")" XDG_RUNTIME_DIR=$runtime
    "$@" &
    app=$!
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -n1) || true
        [[ -n $window ]] && break
        sleep 0.1
    done
    if [[ -z $window ]]; then
        echo "loopback-only: no window of the command appeared" >&2
        kill "$app" "$xpid" 2>/dev/null
        exit 1
    fi
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    IFS=";" read -ra list <<<"$steps"
    for step in "${list[@]}"; do
        step=${step#"${step%%[![:space:]]*}"}
        [[ -z $step ]] && continue
        if [[ $step == sleep\ * ]]; then
            sleep "${step#sleep }"
        else
            read -ra words <<<"$step"
            xdotool "${words[@]}"
        fi
    done
    import -window root "$shot"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null || true
    kill "$xpid" 2>/dev/null
    echo "$shot"
}

script=$(declare -f inside)
run="set -euo pipefail; $script; shot=\$1 size=\$2 steps=\$3; shift 3; inside \"\$@\""
# Root without CAP_SYS_ADMIN (a container's) cannot make one itself: try the user namespace.
if [[ $(id -u) == 0 ]] && unshare --net true 2>/dev/null; then
    exec unshare --net -- bash -c "$run" loopback-only "$shot" "$size" "$steps" "$@"
elif unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net -- bash -c "$run" loopback-only "$shot" "$size" "$steps" "$@"
fi
echo "loopback-only: cannot make a network namespace here (run as root, or enable user namespaces:" \
    "sysctl kernel.unprivileged_userns_clone=1)" >&2
exit 3
