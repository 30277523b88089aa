#!/usr/bin/env bash
# The second video window as a user meets it: starts the viewer from a demo card's program
# folder on a private X server, waits for its main window (the given client size), double-clicks
# the picture panel, and takes screenshots of the whole screen while the second window opens,
# is moved aside, plays (the main window's play button) and stops (its stop button); then closes
# the second window and the main window as a window manager's close box does, and waits for the
# program. Once the second window is closed on the stopped recording, the still-image icon is
# clicked: its save dialog must open (it is cancelled).
#
#   second.sh CARD_DIR OUT_DIR WIDTH HEIGHT PANEL_X PANEL_Y PLAY_X PLAY_Y STOP_X STOP_Y STILL_X STILL_Y
#     [PROGRAM]
#
# Coordinates are in the main window's client area. PROGRAM (default: the card's Kestrova)
# runs with the card's program folder as its current directory. Prints "main GEOMETRY",
# "second GEOMETRY", "second-moved GEOMETRY", "second-closed yes|no", "still-dialog yes|no" and
# "exit STATUS"; the program's standard error goes to OUT_DIR/second-stderr.txt, the screenshots
# to OUT_DIR/second-*.png.
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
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
still_x="${11}"
still_y="${12}"
viewer_start "$card" "${13:-./Kestrova}" 2>"$out/second-stderr.txt"

if ! viewer_main "$width" "$height" 300; then
  echo "main none"
  exit 0
fi
echo "main $main_geometry"
# The scan and the first recording's opening (SECOND_SETTLE seconds, 6 by default).
sleep "${SECOND_SETTLE:-6}"
viewer_shot "$out/second-before.png"

viewer_double_click $((main_left + panel_x)) $((main_top + panel_y))
second=""
for size in "640 480" "640 240"; do
  read -r w h <<<"$size"
  second=$(viewer_wait "$w" "$h" 75)
  [ -n "$second" ] && break
done
if [ -z "$second" ]; then
  echo "second none"
else
  echo "second ${second#* }"
fi
sleep 2
viewer_shot "$out/second-opened.png"
# Out of the way of the transport buttons, as a user drags it (the picture follows the move).
if [ -n "$second" ]; then
  xdotool windowmove --sync "${second%% *}" 1270 0 || xdotool windowmove "${second%% *}" 1270 0
  sleep 1
  echo "second-moved $(viewer_geometry_of "${second%% *}")"
  viewer_shot "$out/second-moved.png"
fi

viewer_click $((main_left + play_x)) $((main_top + play_y))
sleep 2
viewer_shot "$out/second-playing-1.png"
sleep 1.5
viewer_shot "$out/second-playing-2.png"
viewer_click $((main_left + stop_x)) $((main_top + stop_y))
sleep 2
viewer_shot "$out/second-stopped.png"

if [ -n "$second" ]; then
  viewer_close "${second%% *}"
  sleep 1.5
  if viewer_viewable "${second%% *}"; then echo "second-closed no"; else echo "second-closed yes"; fi
  viewer_shot "$out/second-closed.png"
  viewer_click $((main_left + still_x)) $((main_top + still_y))
  still=""
  for _ in $(seq 1 15); do
    still=$(xdotool search --onlyvisible --name "^静止画ファイル保存\$" 2>/dev/null | head -n1 || true)
    [ -n "$still" ] && break
    sleep 0.2
  done
  if [ -n "$still" ]; then
    echo "still-dialog yes"
    viewer_close "$still"
    sleep 1
  else
    echo "still-dialog no"
  fi
fi

# Found again: the main window's native window is made anew once the map page's browser joins it.
viewer_main_again
viewer_close "$main_id"
viewer_wait_exit 300
echo "exit $viewer_status"
