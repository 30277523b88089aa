#!/usr/bin/env bash
# The second video window as a user meets it: starts the viewer from a demo card's program
# folder on a private X server, waits for its main window (the given client size), double-clicks
# the picture panel, and takes screenshots of the whole screen while the second window opens,
# is moved aside, plays (the main window's play button) and stops (its stop button); then closes
# the second
# window and the main window as a window manager's close box does, and waits for the program.
#
#   second.sh CARD_DIR OUT_DIR WIDTH HEIGHT PANEL_X PANEL_Y PLAY_X PLAY_Y STOP_X STOP_Y [PROGRAM]
#
# Coordinates are in the main window's client area. PROGRAM (default: the card's Kestrova)
# runs with the card's program folder as its current directory. Prints "main GEOMETRY",
# "second GEOMETRY", "second-moved GEOMETRY", "second-closed yes|no" and "exit STATUS"; the program's standard error goes
# to OUT_DIR/second-stderr.txt, the screenshots to OUT_DIR/second-*.png.
set -euo pipefail
if [ -z "${DISPLAY:-}" ] || [ "${SECOND_INNER:-}" != 1 ]; then
  exec env SECOND_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" bash "$0" "$@"
fi
card="$1"
out="$2"
width="$3"
height="$4"
panel_x="$5"
panel_y="$6"
play_x="$7"
play_y="$8"
stop_x="$9"
stop_y="${10}"
here="$(cd "$(dirname "$0")" && pwd)"
cd "$card/Kestrova"
program="${11:-./Kestrova}"
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb KESTROVA_DRIVE_ROOT="$card" \
  KESTROVA_BOXES_TO_STDERR=1 "$program" 2>"$out/second-stderr.txt" &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true; wait "$viewer" 2>/dev/null || true; rm -rf "$runtime"' EXIT

# A mapped top-level window of that size: "ID GEOMETRY".
# Only a viewable one counts: Qt keeps other top-level windows of its default 640 x 480 unmapped
# (the map page's browser has some).
find_window() {
  local id geometry
  while read -r id geometry; do
    if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
      echo "$id $geometry"
      return 0
    fi
  done < <(xwininfo -root -children 2>/dev/null |
    grep -oE "^ +0x[0-9a-f]+ .* ${1}x${2}\+-?[0-9]+\+-?[0-9]+" |
    sed -E "s/^ +(0x[0-9a-f]+) .* (${1}x${2}\+-?[0-9]+\+-?[0-9]+)$/\1 \2/" || true)
  return 0
}
wait_window() {
  local found=""
  for _ in $(seq 1 "${3:-300}"); do
    found=$(find_window "$1" "$2")
    if [ -n "$found" ] || ! kill -0 "$viewer" 2>/dev/null; then break; fi
    sleep 0.2
  done
  echo "$found"
}
# The window is mapped (viewable).
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }

main=$(wait_window "$width" "$height")
if [ -z "$main" ]; then
  echo "main none"
  exit 0
fi
main_id="${main%% *}"
main_geometry="${main#* }"
echo "main $main_geometry"
origin="${main_geometry#*+}"
left="${origin%%+*}"
top="${origin#*+}"
# The scan and the first recording's opening (SECOND_SETTLE seconds, 6 by default).
sleep "${SECOND_SETTLE:-6}"
import -window root "$out/second-before.png"

xdotool mousemove --sync $((left + panel_x)) $((top + panel_y))
xdotool click --repeat 2 --delay 60 1
second=""
for size in "640 480" "640 240"; do
  read -r w h <<<"$size"
  second=$(wait_window "$w" "$h" 75)
  [ -n "$second" ] && break
done
if [ -z "$second" ]; then
  echo "second none"
else
  echo "second ${second#* }"
fi
sleep 2
import -window root "$out/second-opened.png"
# Out of the way of the transport buttons, as a user drags it (the picture follows the move).
if [ -n "$second" ]; then
  xdotool windowmove --sync "${second%% *}" 1270 0 || xdotool windowmove "${second%% *}" 1270 0
  sleep 1
  moved=$(xwininfo -id "${second%% *}" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
  echo "second-moved $moved"
  import -window root "$out/second-moved.png"
fi

xdotool mousemove --sync $((left + play_x)) $((top + play_y))
xdotool click 1
sleep 2
import -window root "$out/second-playing-1.png"
sleep 1.5
import -window root "$out/second-playing-2.png"
xdotool mousemove --sync $((left + stop_x)) $((top + stop_y))
xdotool click 1
sleep 2
import -window root "$out/second-stopped.png"

if [ -n "$second" ]; then
  python3 "$here/wmclose.py" "${second%% *}"
  sleep 1.5
  if viewable "${second%% *}"; then echo "second-closed no"; else echo "second-closed yes"; fi
  import -window root "$out/second-closed.png"
fi

# Found again: the main window's native window is made anew once the map page's browser joins it.
main_now=$(find_window "$width" "$height")
[ -n "$main_now" ] && main_id="${main_now%% *}"
python3 "$here/wmclose.py" "$main_id"
status=timeout
for _ in $(seq 1 300); do
  if ! kill -0 "$viewer" 2>/dev/null; then
    set +e
    wait "$viewer"
    status=$?
    set -e
    break
  fi
  sleep 0.2
done
echo "exit $status"
