#!/usr/bin/env bash
# Starts the viewer from a demo card on a private X server and pulls the card while it runs: the
# card's folder (the program folder with it) is renamed, a row is clicked and play is pressed;
# then the card comes back under its name and play is pressed again. Prints the main window's
# geometry ("WIDTHxHEIGHT+X+Y"; empty when it never showed).
#
#   pulled_card.sh CARD_DIR OUT_DIR WIDTH HEIGHT ROW_X ROW_Y PLAY_X PLAY_Y
#     pulled-0-start.png once the first recording is open; pulled-1-away.png after the click on
#     the row at ROW_X,ROW_Y and on play at PLAY_X,PLAY_Y (client coordinates of the main window
#     of WIDTHxHEIGHT) with the card away; pulled-2-back.png and pulled-3-back.png 2 s and 3 s
#     after play was pressed with the card back.
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
card="$1"; out="$2"; width="$3"; height="$4"
rowx="$5"; rowy="$6"; playx="$7"; playy="$8"
viewer_deadline 120
viewer_start "$card"
if ! viewer_main "$width" "$height"; then
  echo
  exit 0
fi
# The scan and the first recording's opening.
sleep 10
viewer_shot "$out/pulled-0-start.png"
mv "$card" "$card.away"
viewer_click $((main_left + rowx)) $((main_top + rowy)) 2
viewer_click $((main_left + playx)) $((main_top + playy)) 2
viewer_shot "$out/pulled-1-away.png"
mv "$card.away" "$card"
sleep 1
viewer_click $((main_left + playx)) $((main_top + playy)) 2
viewer_shot "$out/pulled-2-back.png"
sleep 1
viewer_shot "$out/pulled-3-back.png"
echo "$main_geometry"
