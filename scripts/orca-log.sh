#!/usr/bin/env bash
# Runs the program under the Orca screen reader on a virtual display, in a private network
# where 127 devices answer, presses Scan five times 0.3 s apart, and prints what Orca spoke
# (from its debug log); with "panel", opens the About panel instead of scanning; with
# "keyboard", scans once and moves the keyboard onto the list's rows; with "entry", presses
# real keys in the prefix entry (Home, End, Ctrl+Left/Right) and in its list of offers
# (Down, arrows, Return, Escape) in a network of two interfaces. "full" scans once with all
# 254 hosts answering, "rest" the same with the pointer resting over the list, "focus"
# presses with an invalid prefix, scans, Tabs into the list and goes through the About
# panel, "inactive" scans behind another window and activates the main one after the
# end, and "menu" opens and closes both panels from the Help menu with real keys. "progress" scans once with all 254 hosts answering after 0.7 s, and the private
# Orca says progress bars' values once a second, in any application (its defaults: every
# 10 s, in the active one); mid-sweep, Orca's flat review keys read the line under the Scan
# button, where the bar is; "offers" types "127.0.0" key by key into the emptied entry,
# then opens the list of offers with Down, goes through it, chooses one with Return and types
# on, closes it with Escape three times, then opens it with a click on the entry's arrow and
# closes it with an instant click on Scan (see tests/ui/a11y_harness.cpp); "presses" is
# "scan" with every host answering after 0.7 s, so that each press's sweep still runs at the
# next press; "earlier" presses twice 1.5 s apart, the same hosts answering after 0.7 s, so
# that the first sweep's rows (an earlier scan's) still arrive after the second. Then prints
# what the harness did and what Orca spoke, in time order, and how many children-changed
# events Orca received. Needs root
# for the private network, and xdotool for "entry", "rest", "focus", "offers" and "menu"
# (NF_WITH_SCREEN_READER=1 scripts/install-deps.sh test installs both Orca and xdotool).
# The Orca it runs is private: its own process namespace (where Orca's check for other
# Orcas sees only this one, so nobody else's Orca is replaced or ended), a process name of
# its own, "nf-screenreader" (a process namespace does not hide it from the machine's other
# processes, and another Orca started with --replace ends every process of this user named
# "orca"), its own D-Bus session and accessibility bus, its own HOME and XDG_RUNTIME_DIR
# (Orca's settings and the runtime files stay there), and everything it started ends with
# the namespace.
# It uses no speech server (it logs what it would say): a speech-dispatcher on the machine
# cannot stall it. When Orca stopped logging before the program ended, the script says
# when, with Orca's last line, and fails.
#   scripts/orca-log.sh [scan|panel|keyboard|entry|full|rest|focus|inactive|progress|offers|menu|
#                        presses|earlier]
#                       [debug-log-file]
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_SCREEN_READER=1 scripts/install-deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(getconf _NPROCESSORS_ONLN)" --target a11y_harness
what=${1:-scan}
log=$(realpath -m "${2:-build/dev/orca-debug.txt}")
harness=$(realpath build/dev/tests/ui/a11y_harness)
steps="${log%.*}-harness.txt"
interval= # Orca's own progress bar update interval
[[ $what == progress ]] && interval=1
# Orca writes its debug log through a block buffer that is lost when it is stopped: run it
# with that one file line-buffered, so that the log holds everything up to the end.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
orca=$private/run-orca.py # (not orca.py: Python would import it as Orca's own package)
mkdir -m 700 "$private/home" "$private/run"
cat >"$orca" <<'PY'
import builtins
import ctypes
import os
import runpy
import sys
import types

log = sys.argv[1]
plain = builtins.open

# Settings read as Orca starts, in this private Orca only.
sys.path.insert(1, "/usr/lib/python3/dist-packages")
from orca import settings

# No speech server: what Orca would say is still logged ("SPEECH OUTPUT"), but nothing waits
# for a synthesizer (with speech-dispatcher installed, Orca's third utterance never returned).
settings.speechServerFactory = None
settings.speechFactoryModules = []

if len(sys.argv) > 2:
    # Progress bars' values said this many seconds apart, wherever the bar is.
    settings.progressBarUpdateInterval = int(sys.argv[2])
    settings.progressBarVerbosity = settings.PROGRESS_BAR_ALL
    settings.speakProgressBarUpdates = True


def line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return plain(file, mode, 1)
    return plain(file, mode, *args, **kwargs)


builtins.open = line_buffered

# Orca names its process "orca", and another Orca started with --replace ends every process
# of this user by that name (pgrep -u UID -x orca), which sees into this process namespace
# too: this one takes another name, so that no other Orca finds it.
def private_name(_name):
    ctypes.CDLL(None).prctl(PR_SET_NAME, PRIVATE_NAME, 0, 0, 0)


PR_SET_NAME = 15
PRIVATE_NAME = b"nf-screenreader"
stand_in = types.ModuleType("setproctitle")
stand_in.setproctitle = private_name
sys.modules["setproctitle"] = stand_in
sys.argv = ["orca", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
PY
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
  -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  HOME="$private/home" XDG_RUNTIME_DIR="$private/run" \
  unshare --pid --fork --mount-proc --kill-child \
  dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 xvfb-run -a sh -c "
    /usr/bin/python3 \"$5\" \"$1\" $6 >/dev/null 2>&1 &
    orca=\$!
    sleep 4
    \"$2\" \"$3\" 2>\"$4\"
    status=\$?
    date +%H:%M:%S.%N >\"$7\"
    sleep 2
    kill -0 \$orca 2>/dev/null || echo gone >>\"$7\"
    kill \$orca 2>/dev/null
    exit \$status"
  status=$?
  kill "$launcher" 2>/dev/null
  exit $status' sh "$log" "$harness" "$what" "$steps" "$orca" "$interval" "$private/ended"
# Both logs start their lines with the local time (HH:MM:SS.fraction - ...).
{
  # (scan, panel and keyboard stamp nothing: no harness line is no error)
  { grep "^harness: " "$steps" || true; } | sed 's/^harness: //'
  grep "SPEECH OUTPUT" "$log"
} | sort -s -k1,1
echo "children-changed events Orca received: $(grep -c 'EVENT MANAGER: object:children-changed' "$log")"
# A live Orca logs the program's window going away as it ends; one stuck (in a speech call,
# say) or gone has logged nothing since some earlier moment: say when, and what came last.
ended=$(head -n1 "$private/ended")
last=$(sed -n '/ORCA: Shutting down and exiting due to signal/q;/^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\./p' "$log" | tail -n1)
quiet=$(awk -v a="${last%% *}" -v b="$ended" 'function s(t, f) { split(t, f, ":"); return f[1] * 3600 + f[2] * 60 + f[3] }
  BEGIN { d = s(b) - s(a); if (d < -43200) d += 86400; printf "%.1f", d }')
if grep -qx gone "$private/ended"; then
  echo "orca-log: Orca ended by itself before the program did; its last line (${last%% *}): ${last#* - }" >&2
  exit 1
elif awk -v d="$quiet" 'BEGIN { exit !(d > 3) }'; then
  echo "orca-log: Orca stopped producing output at ${last%% *}, $quiet s before the program ended" \
    "($ended): what it had to say after that is missing. Its last line: ${last#* - }" >&2
  exit 1
fi
