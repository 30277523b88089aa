#!/usr/bin/env bash
# The second video window's screen run with the program built with AddressSanitizer and
# UndefinedBehaviorSanitizer (a tree of its own): double-click, play, stop, close, exit. A
# streaming thread that outlived the windows it paints on, or a graph left running at exit,
# shows there as a sanitizer report or an abnormal end.
# Usage: tools/asan_second.sh BUILD_DIR SKIN_TESTS (KESTROVA_JOBS: parallel jobs, default 4)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
tests="$2"
jobs="${KESTROVA_JOBS:-4}"
mkdir -p "$out"
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized" \
  > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target Kestrova -j"$jobs"

# Leaks are left out: Qt's and GStreamer's threads keep theirs at exit. Every other report ends
# the program with a failure status, which the run reads.
# The map page's browser (Qt WebEngine's Chromium) frees some of its own objects with a sized
# delete of another size; that one check is off, every other one stays.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:exitcode=66:new_delete_type_mismatch=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export KESTROVA_SANITIZED_PROGRAM="$out/app/Kestrova"
export SECOND_SETTLE=20
"$tests" --gtest_filter='SecondWindowScreenshot.UnderAddressSanitizer' 2>&1 |
  tee "$out.run.log"
status=${PIPESTATUS[0]}
if grep -q "\[  SKIPPED \]" "$out.run.log"; then
  echo "asan_second: the run was skipped" >&2
  exit 1
fi
exit "$status"
