#!/usr/bin/env bash
# Starts the viewer from a demo card's program folder on a private X server, waits for its main
# window (the one of the given client size), prints that window's geometry as
# "WIDTHxHEIGHT+X+Y" and takes a screenshot of the whole screen SETTLE seconds (default 2)
# after the window appeared.
#
#   screenshot.sh CARD_DIR OUT_PNG WIDTH HEIGHT [SETTLE] [ACTIONS]
#
# ACTIONS, when given, is a file of steps run after that screenshot with real input events
# (xdotool), one step a line; blank lines and lines starting with # are skipped:
#   click X Y      move the pointer to X,Y of the main window's client area and click button 1
#   key NAME...    press and release the keys (xdotool key names: Down, Return, x, ctrl+a)
#   type TEXT      type the text
#   sleep SECONDS  wait
#   shot PNG       a screenshot of the whole screen
set -euo pipefail
card="$1"
png="$2"
width="$3"
height="$4"
settle="${5:-2}"
actions="${6:-}"
if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_INNER:-}" != 1 ]; then
  exec env SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    bash "$0" "$card" "$png" "$width" "$height" "$settle" "$actions"
fi
if [ -n "$actions" ]; then
  actions=$(realpath -- "$actions")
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

if [ -n "$actions" ] && [ -n "$geometry" ]; then
  origin="${geometry#*+}"
  left="${origin%%+*}"
  top="${origin#*+}"
  while read -r step rest || [ -n "$step" ]; do
    case "$step" in
      "" | "#"*) ;;
      click)
        read -r x y <<<"$rest"
        xdotool mousemove --sync $((left + x)) $((top + y))
        xdotool click 1
        ;;
      key)
        # shellcheck disable=SC2086
        xdotool key --delay 200 $rest
        ;;
      type) xdotool type --delay 100 -- "$rest" ;;
      sleep) sleep "$rest" ;;
      shot) import -window root "$rest" ;;
      *)
        echo "screenshot: unknown step: $step" >&2
        exit 2
        ;;
    esac
  done <"$actions"
fi
echo "$geometry"
