#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target: small files of the kinds each reader meets, the
# recordings made by the recording builder.
# Usage: fuzz/seeds.sh OUT_DIR RECORDING_BUILDER
set -euo pipefail
out="$1"
build="$2"
rm -rf "$out"
for target in packet_walk asf_header scan_header civil_time ini_files codepage log_load \
  restart_count report_file event_cache; do
  mkdir -p "$out/$target"
done

# Recordings: several payload layouts, scrambled video, odd header fields, a G event.
rec="$out/packet_walk"
"$build" --out "$rec/multi.asf" --duration-ms 1500 --video synthetic:400
"$build" --out "$rec/single.asf" --duration-ms 1500 --video synthetic:400 --single-payload
"$build" --out "$rec/fragments.asf" --duration-ms 1500 --video synthetic:300 --fragment 9
"$build" --out "$rec/scrambled.asf" --duration-ms 1500 --video synthetic:300 --scramble-key 1a2b3c4d
"$build" --out "$rec/event.asf" --duration-ms 2500 --video synthetic:200 --g-event brake@1200
"$build" --out "$rec/types.asf" --duration-ms 1000 --video synthetic:200 \
  --length-types 2,1,3,2,3,1,2
"$build" --out "$rec/dates.asf" --duration-ms 1000 --video none --no-audio \
  --creation "9999-12-31 23:59:59" --play-duration-100ns 4294967295
cp "$rec"/*.asf "$out/scan_header/"
# The header reader needs only the Header Object (and the Data Object's head).
for f in "$rec"/*.asf; do
  head -c 2048 "$f" > "$out/asf_header/$(basename "$f")"
done
head -c 101 "$rec/multi.asf" > "$out/scan_header/short.asf"

# Date texts and the 16 bytes of a FILETIME and a millisecond count.
ct="$out/civil_time"
printf '2023/01/02 03:04:05' > "$ct/text"
printf '2024/02/29 23:59:59' > "$ct/leap"
printf '1601/01/01 00:00:00' > "$ct/epoch"
python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<Qq", 133274223070000000, -11644473600000))' > "$ct/binary"
python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack("<Qq", 0x7fffffffffffffff, -(1 << 63)))' > "$ct/extremes"

# Settings and installation files: sections, quoted values, comments, CP932 names, bare CRs.
ini="$out/ini_files"
printf '[SYSTEM]\r\nscreen=3\r\nKASOKU=0.45\r\nBREAK=0.5\r\nHANDLE=0.4\r\nSPEEDBEYOND=100\r\np_m=7A5F6B4C3D\r\n[VIEWER_VER]\r\nver=1.0\r\n' > "$ini/view"
printf '; comment\n[ system ]\nSCREEN = 0x2\np_m=\x83\x5C\nscreen=9\n[SYSTEM]\nscreen=1' > "$ini/odd"
printf '[INSTALL]\r\ndefault_password="pass word"\r\npassword_key="K3y-0f-tw3nty-chars!"\r\nrecording_key_base=1A2B3C4D\r\nrecording_key_mask=FFFFFFFF\r\n' > "$ini/install"
printf '[\x95\x5C]\r\n\x83\x5C=\x83\x5D\r\n[SYSTEM]\rp_m=49786B63446977704465696A\r' > "$ini/cp932"

# CP932 text and UTF-16LE text (the titles and paths the viewer writes).
cp="$out/codepage"
printf '\x83\x52\x83\x73\x81\x5B\x92\x86' > "$cp/copying"
printf 'C:\\\x95\x5C\\a.asf\x81' > "$cp/cut"
printf 'コピー中～①髙' | iconv -f UTF-8 -t UTF-16LE > "$cp/utf16"
printf 'ascii only' > "$cp/ascii"

# Log files: a short one, a full ring whose newest line is in the middle, junk lines.
lg="$out/log_load"
printf '2023/05/01 13:45:07 [Debug]  start\r\n2023/05/01 13:45:08 [E  R  R  O  R]   x ERROR:y\r\n' > "$lg/short"
for i in $(seq 0 299); do
  printf '2023/05/01 %02d:%02d:%02d [Info]   line %d\r\n' $(((i + 180) % 300 / 60 % 24)) $(((i + 180) % 60)) $((i % 60)) "$i"
done > "$lg/ring"
printf '0\r\nshort\r\n\r\n2023/05/01 13:45:07\n2023/05/01 13:45:07\r' > "$lg/junk"

# Stored relaunch counters.
rc="$out/restart_count"
printf '1' > "$rc/one"
printf '0x3' > "$rc/hex"
printf '$2' > "$rc/dollar"
printf ' 2\r\n' > "$rc/blanks"
printf 'abc' > "$rc/letters"
printf '2147483648' > "$rc/large"

# Report files: 17 records of a little-endian count and its bytes; an empty report, one with a
# comment and a tiny BMP strip, and whatever report files the tests kept (BUILD/fuzz-seeds).
python3 - "$out/report_file" <<'PY'
import struct, sys
out = sys.argv[1]
def report(records):
    return b"".join(struct.pack("<i", len(r)) + r for r in records)
open(f"{out}/empty.dat", "wb").write(report([b""] * 17))
bmp = (b"BM" + struct.pack("<IHHI", 62, 0, 0, 58) + struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24,
       0, 4, 2835, 2835, 0, 0) + b"\xff\xff\xff\x00")
texts = [b"2023\x94\x4e05\x8c\x8e01\x93\xfa 00\x8e\x9e\x00\x00", b"abc\r\n\x82\xa0\x82\xa2\x00\x00"]
open(f"{out}/strip-and-texts.dat", "wb").write(report([bmp] * 4 + texts * 6 + [b"1"]))
PY
kept="$(dirname "$out")/../fuzz-seeds/report_file"
if [ -d "$kept" ]; then cp "$kept"/* "$out/report_file/" 2>/dev/null || true; fi

# Event cache files: written here by the file's layout (magic, version, count, entries, FNV-1a
# of everything before), one entry of each shape; and one cut short.
python3 - "$out/event_cache" <<'PY'
import struct, sys
out = sys.argv[1]
def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
def entry(path, size, mtime, inode, ctime, limits, kinds):
    p = path.encode()
    return (struct.pack("<I", len(p)) + p + struct.pack("<qqQq", size, mtime, inode, ctime) +
            struct.pack("<ddd", *limits) + bytes([len(kinds)]) + bytes(kinds))
def cache(entries):
    body = b"KESTROVA-EVENTS\0" + struct.pack("<II", 2, len(entries)) + b"".join(entries)
    return body + struct.pack("<Q", fnv(body))
entries = [entry("/media/card/DATA/20230501/20230501_073200_SAVE.asf", 9946527,
                 1700000000123456789, 131074, 1700000000223456789, (0.45, 0.45, 0.45), [0]),
           entry("/media/カード/DATA/x_SAVE.asf", 1, 0, 0, 5, (0.0, 0.6, 0.3), [1, 2, 0]),
           entry("/x", 0, -5, 2**64 - 1, -1, (0.45, 0.0, 0.45), [])]
open(f"{out}/three.cache", "wb").write(cache(entries))
open(f"{out}/empty.cache", "wb").write(cache([]))
open(f"{out}/cut.cache", "wb").write(cache(entries)[:-20])
PY
