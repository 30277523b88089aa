#!/usr/bin/env bash
# Starts the viewer from a demo card on a private X server, clicks its copy icon at ICON_X,ICON_Y
# (client coordinates of the main window of WIDTHxHEIGHT), waits for the copy-mode dialog and
# takes OUT1; then clicks the dialog's OK button (nothing checked) and takes OUT2 once the
# numbered message shows. Prints the main window's, the dialog's and the message's geometry,
# one a line ("WIDTHxHEIGHT+X+Y"; empty when it never showed).
#
#   copy.sh CARD_DIR OUT1 OUT2 WIDTH HEIGHT ICON_X ICON_Y
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
card="$1"; out1="$2"; out2="$3"; width="$4"; height="$5"; iconx="$6"; icony="$7"
viewer_start "$card"

if ! viewer_main "$width" "$height"; then
  echo
  exit 0
fi
echo "$main_geometry"
# The icon answers once the scan has filled the list (a busy machine takes longer): click until
# the dialog shows, up to a minute.
dialog=""
for _ in $(seq 1 20); do
  viewer_click $((main_left + iconx)) $((main_top + icony))
  dialog=$(viewer_wait_titled "ファイルコピー" 15)
  if [ -n "$dialog" ] || ! viewer_running; then break; fi
done
[ -n "$dialog" ] || { echo ""; exit 0; }
# The window may be mapped before it is placed: read its geometry again once it has settled.
sleep 1
dialog=$(viewer_titled "ファイルコピー")
echo "$dialog"
[ -n "$dialog" ] || exit 0
viewer_shot "$out1"
# OK: at 20,112 of the dialog, 85 x 30. The message is the window that was not there before.
before=$(viewer_geometries)
viewer_click $(($(left_of "$dialog") + 62)) $(($(top_of "$dialog") + 127))
message=$(viewer_wait_new_window "$before" 50)
echo "$message"
sleep 1
viewer_shot "$out2"
