#!/usr/bin/env bash
# Starts the viewer from a demo card's program folder on a private X server, waits for its main
# window (the one of the given client size), prints that window's geometry as
# "WIDTHxHEIGHT+X+Y" and takes a screenshot of the whole screen SETTLE seconds (default 2)
# after the window appeared.
#
#   screenshot.sh CARD_DIR OUT_PNG WIDTH HEIGHT [SETTLE]
set -euo pipefail
card="$1"
png="$2"
width="$3"
height="$4"
settle="${5:-2}"
if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_INNER:-}" != 1 ]; then
  exec env SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    bash "$0" "$card" "$png" "$width" "$height" "$settle"
fi
cd "$card/Kestrova"
# A runtime folder of its own: the single-instance lock lives there, and other tests start
# viewers of their own at the same time.
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb KESTROVA_DRIVE_ROOT="$card" \
  KESTROVA_BOXES_TO_STDERR=1 ./Kestrova &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true; wait "$viewer" 2>/dev/null || true; rm -rf "$runtime"' EXIT
geometry=""
for _ in $(seq 1 150); do
  # A mapped top-level window of the layout's client size: "... 1440x1030+240+0 ...".
  geometry=$(xwininfo -root -children 2>/dev/null |
    grep -oE "[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+" | grep -E "^${width}x${height}\+" | head -n1 || true)
  if [ -n "$geometry" ]; then break; fi
  if ! kill -0 "$viewer" 2>/dev/null; then break; fi
  sleep 0.2
done
# Let the first paint land (and, on a card, the scan and the first recording's opening).
sleep "$settle"
import -window root "$png"
echo "$geometry"
