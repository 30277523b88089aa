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
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=viewer.sh
source "$here/viewer.sh"
viewer_display "$@"
card="$1"; out="$2"; width="$3"; height="$4"
play_x="$5"; play_y="$6"; vol_y="$7"; vol_x0="$8"; vol_x1="$9"
sink=kestrova_sound
rate=16000
# Whatever hangs, the whole run ends within three minutes.
viewer_deadline 180
viewer_sound_server "$sink" 65536
scratch="$viewer_top/sound"
mkdir "$scratch"

viewer_start "$card"
if ! viewer_main "$width" "$height"; then
  echo
  exit 0
fi
echo "$main_geometry"
ox="$main_left"
oy="$main_top"
sleep 8  # the scan and the first recording's opening

listen() {  # name seconds: records, then prints tone.py's line for it
  timeout "$2" parec --device="$sink.monitor" --raw --format=s16le --rate=$rate --channels=1 \
    --latency-msec=20 >"$out/sound-$1.raw" 2>"$scratch/parec.log" || true
  timeout 60 python3 "$here/tone.py" "$out/sound-$1.raw" "$rate" "$1"
}
heard() {  # the root mean square of the last probe is above the noise floor
  awk '{ exit !($5 > 0.0005) }' "$scratch/probe"
}
wait_until() {  # loud|quiet SECONDS: probes the sink until it is so, at most that long
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    listen probe 0.6 >"$scratch/probe"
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
    --latency-msec=20 >"$out/sound-$1.raw" 2>"$scratch/parec.log" &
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
viewer_shot "$out/sound-playing.png"
# Pause.
viewer_click $((ox + play_x)) $((oy + play_y))
wait_until quiet 2
listen paused 2
# Play again and turn the volume down.
click_and_time resume
viewer_drag $((ox + vol_x0)) $((oy + vol_y)) $((ox + vol_x1))
sleep 0.5
echo "volume $(viewer_sink_volume "$sink")"
listen quieter 2.5
rm -f "$out/sound-probe.raw"
