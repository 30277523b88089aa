#!/usr/bin/env bash
# Builds the packet-walk fuzzer with clang (AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer), makes a seed corpus with the recording builder and fuzzes for a bounded time.
# Usage: tools/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
seconds="${2:-60}"
CC=clang CXX=clang++ cmake -S "$src" -B "$out" -G Ninja -DKESTROVA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target fuzz_packet_walk kestrova-asfbuild -j"$(nproc)"

build="$out/tools/asfbuild/kestrova-asfbuild"
seeds="$out/seeds"
corpus="$out/corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
export ASAN_OPTIONS=detect_leaks=1
"$build" --out "$seeds/multi.asf" --duration-ms 1500 --video synthetic:400
"$build" --out "$seeds/single.asf" --duration-ms 1500 --video synthetic:400 --single-payload
"$build" --out "$seeds/fragments.asf" --duration-ms 1500 --video synthetic:300 --fragment 9
"$build" --out "$seeds/scrambled.asf" --duration-ms 1500 --video synthetic:300 --scramble-key 1a2b3c4d

"$out/fuzz/fuzz_packet_walk" -max_total_time="$seconds" -max_len=40000 -timeout=10 \
  -print_final_stats=1 "$corpus" "$seeds"
