#!/usr/bin/env bash
# Listens to the viewer: starts it from a demo card's program folder on a private X server with a
# private PulseAudio sound server (one null sink, ALSA's "default" device pointed at it; no sound
# card needed), the sink at full volume. Once the main window (of the given client size) and the
# first recording are there, it clicks the play button and records the sink's monitor with parec
# while the recording plays, clicks it again and records while paused, clicks it once more, drags
# the volume knob from VOL_X0 to VOL_X1 on row VOL_Y and records again. Coordinates are the
# window's client pixels. Every step is bounded in time; the sound server and the viewer are
# stopped by their pids whatever happens.
#
#   sound.sh CARD_DIR OUT_DIR WIDTH HEIGHT PLAY_X PLAY_Y VOL_Y VOL_X0 VOL_X1
#
# The first click comes when the first recording has stood cued for at least 10 s, and the time
# from each play click to the first sound on the sink is measured ("start ..." and "resume
# ..."); a pause that is not quiet within 2 s prints a "late: ..." line.
#
# Prints "WIDTHxHEIGHT+X+Y", then "volume N" (the sink's front-left volume after the drag), then
# one line of tone.py for each recording: "start starts S", "playing ...", "paused ...",
# "resume starts S", "quieter ...". The raw recordings stay in OUT_DIR as sound-start.raw,
# sound-playing.raw, sound-paused.raw, sound-resume.raw and sound-quieter.raw, with a screenshot
# taken while playing (sound-playing.png).
set -euo pipefail
card="$1"; out="$2"; width="$3"; height="$4"
play_x="$5"; play_y="$6"; vol_y="$7"; vol_x0="$8"; vol_x1="$9"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] || [ "${SOUND_INNER:-}" != 1 ]; then
  exec env SOUND_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" bash "$0" "$@"
fi
sink=kestrova_sound
rate=16000
runtime=$(mktemp -d)
chmod 700 "$runtime"
server=""
viewer=""
watchdog=""
cleanup() {
  if [ -n "$viewer" ]; then
    kill "$viewer" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$viewer" 2>/dev/null || true
    wait "$viewer" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  if [ -n "$watchdog" ]; then kill "$watchdog" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'echo "sound.sh: stopped" >&2; exit 1' TERM INT
# Whatever hangs, the whole run ends within three minutes.
( sleep 180 & nap=$!; trap 'kill "$nap"; exit 0' TERM; wait "$nap"; kill -TERM $$ ) 2>/dev/null &
watchdog=$!

export XDG_RUNTIME_DIR="$runtime" HOME="$runtime"
export PULSE_SERVER="unix:$runtime/pulse/native"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$runtime/asound.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$runtime/asound.conf"
timeout 20 pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
  --load="module-null-sink sink_name=$sink" --load=module-native-protocol-unix \
  >"$runtime/pulse.log" 2>&1
for _ in $(seq 1 50); do
  server=$(cat "$runtime/pulse/pid" 2>/dev/null || true)
  if [ -n "$server" ]; then break; fi
  sleep 0.1
done
[ -n "$server" ] || { echo "sound.sh: no sound server" >&2; cat "$runtime/pulse.log" >&2; exit 1; }
timeout 10 pactl set-sink-volume "$sink" 65536
timeout 10 pactl set-default-sink "$sink"

cd "$card/Kestrova"
QT_QPA_PLATFORM=xcb KESTROVA_DRIVE_ROOT="$card" KESTROVA_BOXES_TO_STDERR=1 ./Kestrova &
viewer=$!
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
ox=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\1/')
oy=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/')
sleep 8  # the scan and the first recording's opening

click() {  # x y
  timeout 10 xdotool mousemove $((ox + $1)) $((oy + $2)) sleep 0.2 click 1
}
listen() {  # name seconds: records, then prints tone.py's line for it
  timeout "$2" parec --device="$sink.monitor" --raw --format=s16le --rate=$rate --channels=1 \
    --latency-msec=20 >"$out/sound-$1.raw" 2>"$runtime/parec.log" || true
  timeout 60 python3 "$here/tone.py" "$out/sound-$1.raw" "$rate" "$1"
}
heard() {  # the root mean square of the last probe is above the noise floor
  awk '{ exit !($5 > 0.0005) }' "$runtime/probe"
}
wait_until() {  # loud|quiet SECONDS: probes the sink until it is so, at most that long
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    listen probe 0.6 >"$runtime/probe"
    if [ "$1" = loud ] && heard; then return 0; fi
    if [ "$1" = quiet ] && ! heard; then return 0; fi
  done
  echo "late: the sink did not become $1 within $2 s"
}

# Clicks play and records the sink from before the click: prints "NAME starts S", the seconds
# from the click to the first sound on the sink (tone.py), and keeps sound-NAME.raw.
click_and_time() {  # name
  local begun clicked
  begun=$(date +%s.%N)
  timeout 8 parec --device="$sink.monitor" --raw --format=s16le --rate=$rate --channels=1 \
    --latency-msec=20 >"$out/sound-$1.raw" 2>"$runtime/parec.log" &
  local recorder=$!
  sleep 1
  timeout 10 xdotool mousemove $((ox + play_x)) $((oy + play_y)) sleep 0.2
  clicked=$(date +%s.%N)
  timeout 10 xdotool click 1
  sleep 3
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  timeout 60 python3 "$here/tone.py" "$out/sound-$1.raw" "$rate" "$1" \
    "$(awk -v a="$clicked" -v b="$begun" 'BEGIN { print a - b }')"
}

# The first recording has stood cued for at least 10 s: play must still start at once.
sleep 10
click_and_time start
listen playing 2.5
import -window root "$out/sound-playing.png"
# Pause.
click "$play_x" "$play_y"
wait_until quiet 2
listen paused 2
# Play again and turn the volume down.
click_and_time resume
timeout 10 xdotool mousemove $((ox + vol_x0)) $((oy + vol_y)) sleep 0.2 mousedown 1 sleep 0.2 \
  mousemove $((ox + (vol_x0 + vol_x1) / 2)) $((oy + vol_y)) sleep 0.2 \
  mousemove $((ox + vol_x1)) $((oy + vol_y)) sleep 0.2 mouseup 1
sleep 0.5
echo "volume $(timeout 10 pactl get-sink-volume "$sink" | grep -oE 'front-left: [0-9]+' | grep -oE '[0-9]+$')"
listen quieter 2.5
rm -f "$out/sound-probe.raw"
