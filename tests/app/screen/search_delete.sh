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
mode="$1"; card="$2"; out="$3"; width="$4"; height="$5"
if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_INNER:-}" != 1 ]; then
  exec env SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    bash "$0" "$@"
fi
# shellcheck source=x_windows.sh
source "$(dirname -- "$(realpath -- "$0")")/x_windows.sh"
start_viewer "$card"

# (Without --sync: it waits in vain when the pointer is already there, as for a repeated click.)
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click 1
}

main=$(window_of "${width}x${height}")
echo "$main"
[ -n "$main" ] || exit 0
mx=$(left_of "$main"); my=$(top_of "$main")
# The scan and the first recording's opening.
sleep 10

if [ "$mode" = look ]; then
  import -window root "$out/look-0-start.png"
  exit 0
fi

if [ "$mode" = search ]; then
  findx="$6"; findy="$7"
  import -window root "$out/search-0-start.png"
  dialog=""
  for _ in $(seq 1 10); do
    click_at $((mx + findx)) $((my + findy))
    for _ in $(seq 1 15); do
      dialog=$(visible_titled "検索")
      if [ -n "$dialog" ]; then break 2; fi
      sleep 0.2
    done
  done
  sleep 1
  dialog=$(visible_titled "検索")
  echo "$dialog"
  [ -n "$dialog" ] || exit 0
  import -window root "$out/search-1-dialog.png"
  dx=$(left_of "$dialog"); dy=$(top_of "$dialog")
  # The minute spinner at 287,105 (17 x 24): its upper half; the search button at 67,168.
  for _ in 1 2 3 4; do
    click_at $((dx + 295)) $((dy + 110))
    sleep 0.3
  done
  sleep 0.5
  import -window root "$out/search-1b-minute.png"
  click_at $((dx + 120)) $((dy + 184))
  sleep 3
  import -window root "$out/search-2-result.png"
  visible_titled "検索"
  echo
  exit 0
fi

delx="$6"; dely="$7"; checkx="$8"; checky="$9"
import -window root "$out/delete-0-start.png"
click_at $((mx + checkx)) $((my + checky))
sleep 1
import -window root "$out/delete-1-checked.png"
before=$(geometries)
click_at $((mx + delx)) $((my + dely))
message=""
for _ in $(seq 1 50); do
  message=$(geometries | comm -13 <(echo "$before") - | grep -vE "^1x1\+" | head -n1 || true)
  if [ -n "$message" ]; then break; fi
  sleep 0.2
done
echo "$message"
[ -n "$message" ] || exit 0
sleep 1
import -window root "$out/delete-2-confirm.png"
# Two buttons of 60 and 79 pixels, 30 apart, centred; their top at 84, 22 high.
mw=$(width_of "$message")
click_at $(($(left_of "$message") + (mw - 169) / 2 + 30)) $(($(top_of "$message") + 95))
sleep 4
import -window root "$out/delete-3-deleted.png"
