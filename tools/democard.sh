#!/usr/bin/env bash
# Makes a demo memory card: a folder standing for the card's root, with the viewer's program
# folder and a morning's drive recorded by the recording builder.
#
#   bash tools/democard.sh OUT_DIR [BUILD_DIR]
#
# BUILD_DIR (default: build) holds the built Kestrova program and kestrova-asfbuild. OUT_DIR is
# replaced as a whole. Start the viewer from OUT_DIR/Kestrova with KESTROVA_DRIVE_ROOT=OUT_DIR.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUT_DIR [BUILD_DIR]" >&2
  exit 2
fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
build="${2:-$repo/build}"
program="$build/app/Kestrova"
asfbuild="$build/tools/asfbuild/kestrova-asfbuild"
for tool in "$program" "$asfbuild"; do
  if [ ! -x "$tool" ]; then
    echo "democard: $tool is missing; build first" >&2
    exit 1
  fi
done

# The demo installation's secrets (never those of a real recorder). Recordings are scrambled
# with base XOR mask.
key_base=5A3C96E1
key_mask=1F2E3D4C
demo_key=$(printf '%08X' $((0x$key_base ^ 0x$key_mask)))

# Build into a fresh folder beside OUT_DIR, then swap it in, so a half-made card never stays.
parent="$(dirname -- "$out")"
mkdir -p -- "$parent"
work="$(mktemp -d -- "$parent/.democard.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT

app="$work/Kestrova"
mkdir -p -- "$app/Icon" "$app/FFDShow" "$work/DATA/20230501"
cp -- "$program" "$app/Kestrova"
# The map page with its tile configuration and Leaflet.
bash "$repo/tools/mappage.sh" "$app/Icon"

# Installation settings: default password, password scrambling key, recording key values.
printf '[INSTALL]\r\ndefault_password="demo1234"\r\npassword_key="KestrovaDemoCard2023"\r\nrecording_key_base=%s\r\nrecording_key_mask=%s\r\n' \
  "$key_base" "$key_mask" > "$app/Icon/install"
# The viewer's settings: four-camera picture, default event thresholds, no password.
printf '[SYSTEM]\r\nscreen=4\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=0\r\n' \
  > "$app/Icon/view"

# The player's dummy recording: one second of black, plain key frames, silence.
"$asfbuild" --out "$app/FFDShow/DummyFile.ASF" --duration-ms 1000 --video composite \
  --colours 000000,000000,000000,000000 --width 320 --height 240 --silent --no-telemetry \
  --creation "2023-01-01 00:00:00"

# A morning's drive through Tokyo: eight one-minute clips from 07:30 local time (UTC+9), the
# first four in DATA, the rest in the day folder; three event recordings ("_SAVE").
#   clip  folder     events (ms into the clip)
clips=(
  "0 DATA -"
  "1 DATA -"
  "2 DATA brake@24000"
  "3 DATA -"
  "4 DATA/20230501 -"
  "5 DATA/20230501 accel@8000,right@36000"
  "6 DATA/20230501 -"
  "7 DATA/20230501 left@14000,brake@44000"
)
start_local="2023-05-01 07:30:00"
pids=()
for clip in "${clips[@]}"; do
  read -r index folder events <<<"$clip"
  local_time=$(date -u -d "$start_local UTC + $((index * 60)) seconds" '+%Y-%m-%d %H:%M:%S')
  gps_time=$(date -u -d "$local_time UTC - 9 hours" '+%Y-%m-%d %H:%M:%S')
  name=$(date -u -d "$local_time UTC" '+%Y%m%d_%H%M%S')
  args=(--out "" --duration-ms 60000 --video patterns --width 320 --height 240
        --scramble-key "$demo_key" --creation "$local_time" --gps-start "$gps_time"
        --position 35.658581,139.745433 --speed-kmh 34 --course 20
        --winding-from-ms $((index * 60000)))
  if [ "$events" != "-" ]; then
    name="${name}_SAVE"
    IFS=',' read -r -a list <<<"$events"
    for event in "${list[@]}"; do args+=(--g-event "$event"); done
  fi
  args[1]="$work/$folder/$name.asf"
  "$asfbuild" "${args[@]}" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

rm -rf -- "$out"
mv -- "$work" "$out"
trap - EXIT
echo "democard: $out"
