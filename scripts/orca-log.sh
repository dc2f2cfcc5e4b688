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
# then opens the list of offers with Down, chooses one with Return and types on, and again
# closes it with Escape and types on (see tests/ui/a11y_harness.cpp). Then prints
# what the harness did and what Orca spoke, in time order, and how many children-changed
# events Orca received. Needs root
# for the private network, and xdotool for "entry", "rest", "focus", "offers" and "menu". With
# NF_ORCA_NO_SPEECH_SERVER=1, Orca logs what it would say but starts no speech server (one
# without a sound device never ends a text, and Orca stops after its first words).
# The Orca it runs is private: its own process namespace (where Orca's check for other
# Orcas sees only this one, so nobody else's Orca is replaced or ended), its own D-Bus
# session and accessibility bus, its own HOME and XDG_RUNTIME_DIR (Orca's settings and the
# speech server it starts stay there), and everything it started ends with the namespace.
#   scripts/orca-log.sh [scan|panel|keyboard|entry|full|rest|focus|inactive|progress|offers|menu]
#                       [debug-log-file]
set -euo pipefail
cd "$(dirname "$0")/.."
NF_WITH_SCREEN_READER=1 scripts/install-deps.sh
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
import os
import runpy
import sys

log = sys.argv[1]
plain = builtins.open

sys.path.insert(1, "/usr/lib/python3/dist-packages")
from orca import settings  # read as Orca starts, in this private Orca only

if os.environ.get("NF_ORCA_NO_SPEECH_SERVER"):
    # What Orca would say is logged, but no speech server is started: one without a sound
    # device never ends a text, and Orca then stops after its first words.
    settings.enableSpeech = False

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
    sleep 2
    kill \$orca
    exit \$status"
  status=$?
  kill "$launcher" 2>/dev/null
  exit $status' sh "$log" "$harness" "$what" "$steps" "$orca" "$interval"
# Both logs start their lines with the local time (HH:MM:SS.fraction - ...).
{
  # (scan, panel and keyboard stamp nothing: no harness line is no error)
  { grep "^harness: " "$steps" || true; } | sed 's/^harness: //'
  grep "SPEECH OUTPUT" "$log"
} | sort -s -k1,1
echo "children-changed events Orca received: $(grep -c 'EVENT MANAGER: object:children-changed' "$log")"
