#!/usr/bin/env bash
# Starts the viewer from a demo card's program folder on a private X server with a private
# PulseAudio sound server as ALSA's "default" device (no sound card needed), waits for its main
# window (of the given client size) and the first recording, then drives it with real input
# events: a screenshot, a drag of the position knob from BAR_X0 to BAR_X1 on row BAR_Y, a
# screenshot, and drags of the volume knob to the left and then to the right end of its area,
# each followed by the sink's front-left volume. Coordinates are the window's client pixels.
# Prints "WIDTHxHEIGHT+X+Y" and then one "volume N" line per volume drag.
#
#   drag.sh CARD_DIR OUT_DIR WIDTH HEIGHT BAR_Y BAR_X0 BAR_X1 VOL_Y VOL_X0 VOL_LEFT VOL_RIGHT
set -euo pipefail
# shellcheck source=viewer.sh
source "$(dirname -- "$(realpath -- "$0")")/viewer.sh"
viewer_display "$@"
card="$1"; out="$2"; width="$3"; height="$4"
bar_y="$5"; bar_x0="$6"; bar_x1="$7"; vol_y="$8"; vol_x0="$9"; vol_left="${10}"; vol_right="${11}"
sink=kestrova_drag
viewer_sound_server "$sink" 32768
viewer_start "$card"
if ! viewer_main "$width" "$height"; then
  echo
  exit 0
fi
echo "$main_geometry"
sleep 8  # the scan and the first recording's opening
viewer_shot "$out/drag-before.png"
viewer_drag $((main_left + bar_x0)) $((main_top + bar_y)) $((main_left + bar_x1))
sleep 2
viewer_shot "$out/drag-after.png"
for target in "$vol_left" "$vol_right"; do
  viewer_drag $((main_left + vol_x0)) $((main_top + vol_y)) $((main_left + target))
  sleep 0.5
  echo "volume $(viewer_sink_volume "$sink")"
done
