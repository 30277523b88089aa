#!/usr/bin/env bash
# Starts the viewer from a demo card's program folder on a private X server, waits for its main
# window (the one of the given client size), prints that window's geometry as
# "WIDTHxHEIGHT+X+Y" and takes a screenshot of the whole screen SETTLE seconds (default 2)
# after the window appeared.
#
#   screenshot.sh CARD_DIR OUT_PNG WIDTH HEIGHT [SETTLE] [STEPS]
#
# STEPS, when given, is a file of steps run after that screenshot with real input events
# (viewer.sh's viewer_steps: click, key, type, sleep, shot).
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
card="$1"
png="$2"
width="$3"
height="$4"
settle="${5:-2}"
steps="${6:-}"
viewer_start "$card"
found=yes
viewer_main "$width" "$height" || found=""
# Let the first paint land (and, on a card, the scan and the first recording's opening).
sleep "$settle"
viewer_shot "$png"
if [ -n "$found" ]; then
  if [ -n "$steps" ]; then viewer_steps "$steps"; fi
  echo "$main_geometry"
else
  echo
fi
