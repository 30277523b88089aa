#!/usr/bin/env bash
# Builds every fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer), writes their seed corpora (fuzz/seeds.sh, recordings from the recording builder)
# and fuzzes them side by side, each for a bounded time: the packet walk for PACKET_SECONDS, every
# other reader for OTHER_SECONDS. A crash or a failed check of any target fails the run; its
# input is kept under BUILD_DIR/artifacts.
# Usage: tools/fuzz.sh BUILD_DIR [PACKET_SECONDS [OTHER_SECONDS]]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
packet_seconds="${2:-60}"
other_seconds="${3:-25}"
targets=(packet_walk asf_header scan_header civil_time ini_files codepage log_load restart_count
  report_file event_cache)

CC=clang CXX=clang++ cmake -S "$src" -B "$out" -G Ninja -DKESTROVA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target "${targets[@]/#/fuzz_}" kestrova-asfbuild -j"$(nproc)"

seeds="$out/seeds"
bash "$src/fuzz/seeds.sh" "$seeds" "$out/tools/asfbuild/kestrova-asfbuild"
mkdir -p "$out/artifacts" "$out/logs"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
# The targets write their inputs to files; in memory when the machine has a memory folder.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# Options of each target beyond the common ones.
options() {
  case "$1" in
    packet_walk) echo "-max_total_time=$packet_seconds -max_len=40000" ;;
    scan_header) echo "-max_total_time=$other_seconds -max_len=40000" ;;
    ini_files) echo "-max_total_time=$other_seconds -max_len=4096 -dict=$src/fuzz/ini.dict" ;;
    log_load) echo "-max_total_time=$other_seconds -max_len=16384" ;;
    report_file) echo "-max_total_time=$other_seconds -max_len=200000 -rss_limit_mb=2048" ;;
    *) echo "-max_total_time=$other_seconds -max_len=4096" ;;
  esac
}

pids=()
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  # shellcheck disable=SC2046
  "$out/fuzz/fuzz_$target" $(options "$target") -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$corpus" "$seeds/$target" \
    > "$out/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$out/logs/$target.log" || true)"
  else
    status=1
    echo "fuzz_$target FAILED; the end of its output:"
    tail -n 60 "$out/logs/$target.log"
  fi
done
exit "$status"
