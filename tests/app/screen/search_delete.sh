#!/usr/bin/env bash
# Starts the viewer from a demo card on a private X server and drives its time search or its
# deletion with real input (xdotool). Screenshots go to OUT_DIR; the geometry of each window
# met is printed one a line ("WIDTHxHEIGHT+X+Y"; empty when it never showed).
#
#   search_delete.sh look CARD_DIR OUT_DIR WIDTH HEIGHT
#     look-0-start.png once the first recording is open; prints the main window.
#   search_delete.sh search CARD_DIR OUT_DIR WIDTH HEIGHT FIND_X FIND_Y
#     search-0-start.png once the first recording is open; a click on the search icon at
#     FIND_X,FIND_Y (client coordinates of the main window of WIDTHxHEIGHT), then, once the
#     dialog "検索" shows, search-1-dialog.png; four clicks on the upper half of the minute
#     spinner and one on the search button; search-2-result.png. Prints the main window, the
#     dialog, and the dialog once more after the search (empty when it is hidden).
#   search_delete.sh delete CARD_DIR OUT_DIR WIDTH HEIGHT DEL_X DEL_Y CHECK_X CHECK_Y
#     delete-0-start.png; a click on the check box at CHECK_X,CHECK_Y; delete-1-checked.png; a
#     click on the delete icon; once the confirmation shows, delete-2-confirm.png; a click on its
#     first button ("はい"); delete-3-deleted.png. Prints the main window and the confirmation.
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
mode="$1"; card="$2"; out="$3"; width="$4"; height="$5"
viewer_start "$card"

if ! viewer_main "$width" "$height"; then
  echo
  exit 0
fi
echo "$main_geometry"
mx="$main_left"; my="$main_top"
# The scan and the first recording's opening.
sleep 10

if [ "$mode" = look ]; then
  viewer_shot "$out/look-0-start.png"
  exit 0
fi

if [ "$mode" = search ]; then
  findx="$6"; findy="$7"
  viewer_shot "$out/search-0-start.png"
  dialog=""
  for _ in $(seq 1 10); do
    viewer_click $((mx + findx)) $((my + findy))
    dialog=$(viewer_wait_titled "検索" 15)
    if [ -n "$dialog" ]; then break; fi
  done
  sleep 1
  dialog=$(viewer_titled "検索")
  echo "$dialog"
  [ -n "$dialog" ] || exit 0
  viewer_shot "$out/search-1-dialog.png"
  dx=$(left_of "$dialog"); dy=$(top_of "$dialog")
  # The minute spinner at 287,105 (17 x 24): its upper half; the search button at 67,168.
  for _ in 1 2 3 4; do
    viewer_click $((dx + 295)) $((dy + 110)) 0.3
  done
  sleep 0.5
  viewer_shot "$out/search-1b-minute.png"
  viewer_click $((dx + 120)) $((dy + 184)) 3
  viewer_shot "$out/search-2-result.png"
  viewer_titled "検索"
  echo
  exit 0
fi

delx="$6"; dely="$7"; checkx="$8"; checky="$9"
viewer_shot "$out/delete-0-start.png"
viewer_click $((mx + checkx)) $((my + checky)) 1
viewer_shot "$out/delete-1-checked.png"
before=$(viewer_geometries)
viewer_click $((mx + delx)) $((my + dely))
message=$(viewer_wait_new_window "$before" 50)
echo "$message"
[ -n "$message" ] || exit 0
sleep 1
viewer_shot "$out/delete-2-confirm.png"
# Two buttons of 60 and 79 pixels, 30 apart, centred; their top at 84, 22 high.
mw=$(width_of "$message")
viewer_click $(($(left_of "$message") + (mw - 169) / 2 + 30)) $(($(top_of "$message") + 95)) 4
viewer_shot "$out/delete-3-deleted.png"
