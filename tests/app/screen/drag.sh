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
card="$1"; out="$2"; width="$3"; height="$4"
bar_y="$5"; bar_x0="$6"; bar_x1="$7"; vol_y="$8"; vol_x0="$9"; vol_left="${10}"; vol_right="${11}"
if [ -z "${DISPLAY:-}" ] || [ "${DRAG_INNER:-}" != 1 ]; then
  exec env DRAG_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" bash "$0" "$@"
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime"
export PULSE_SERVER="unix:$runtime/pulse/native"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$runtime/asound.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$runtime/asound.conf"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
  --load="module-null-sink sink_name=kestrova_drag" --load=module-native-protocol-unix \
  >"$runtime/pulse.log" 2>&1
server=$(cat "$runtime/pulse/pid")
pactl set-sink-volume kestrova_drag 32768
cd "$card/Kestrova"
QT_QPA_PLATFORM=xcb KESTROVA_DRIVE_ROOT="$card" KESTROVA_BOXES_TO_STDERR=1 ./Kestrova &
viewer=$!
trap 'kill "$viewer" 2>/dev/null || true; wait "$viewer" 2>/dev/null || true; kill "$server" 2>/dev/null || true; rm -rf "$runtime"' EXIT
geometry=""
for _ in $(seq 1 150); do
  geometry=$(xwininfo -root -children 2>/dev/null |
    grep -oE "[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+" | grep -E "^${width}x${height}\+" | head -n1 || true)
  if [ -n "$geometry" ]; then break; fi
  if ! kill -0 "$viewer" 2>/dev/null; then break; fi
  sleep 0.2
done
echo "$geometry"
[ -n "$geometry" ] || exit 0
# Client origin: the geometry's X and Y.
ox=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\1/')
oy=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/')
sleep 8  # the scan and the first recording's opening
import -window root "$out/drag-before.png"
drag() {  # x0 y x1
  xdotool mousemove $((ox + $1)) $((oy + $2)) sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((ox + ($1 + $3) / 2)) $((oy + $2)) sleep 0.2 \
    mousemove $((ox + $3)) $((oy + $2)) sleep 0.2 mouseup 1
}
drag "$bar_x0" "$bar_y" "$bar_x1"
sleep 2
import -window root "$out/drag-after.png"
for target in "$vol_left" "$vol_right"; do
  drag "$vol_x0" "$vol_y" "$target"
  sleep 0.5
  echo "volume $(pactl get-sink-volume kestrova_drag | grep -oE 'front-left: [0-9]+' | grep -oE '[0-9]+$')"
done
