#!/usr/bin/env bash
# Builds the telemetry loader tests and the window-message tests with ThreadSanitizer in a tree of
# their own and runs them. (The player's telemetry hand-off tests are not among them: they run the
# GStreamer graph, whose uninstrumented threads the sanitizer cannot follow.) Qt itself is not instrumented: tools/tsan.supp names reports that
# lie inside Qt's own code only, and tools/tsan/QtHandoff.cpp tells the sanitizer how Qt hands a
# posted event to the receiving thread.
# Usage: tools/tsan.sh BUILD_DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
mkdir -p "$out"
cxx="${CXX:-c++}"
# The hand-over of posted events inside Qt, made visible to the sanitizer.
handoff="$out/qt-handoff.o"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -O1 -g -fPIC -fsanitize=thread $(pkg-config --cflags Qt6Core) \
  -c "$src/tools/tsan/QtHandoff.cpp" -o "$handoff"
wrap="-Wl,--wrap=_ZN16QCoreApplication9postEventEP7QObjectP6QEventi"
generator=()
if command -v ninja > /dev/null; then generator=(-G Ninja); fi
cmake -S "$src" -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
# Only now the hand-over shim: the compiler checks of the first run link without Qt. The shim
# calls Qt, so Qt's core library comes with it, also into a program of the tree that uses no Qt
# (the recording builder, which the recording tests need).
cmake "$out" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread $wrap $handoff $(pkg-config --libs Qt6Core)" \
  >> "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target recording_tests platform_tests -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="exitcode=66 second_deadlock_stack=1 suppressions=$src/tools/tsan.supp"
status=0
# Several rounds: the interleavings differ from run to run.
for round in 1 2 3; do
  echo "== round $round"
  "$out/tests/recording/recording_tests" --gtest_filter='DataLoadTest.*' || status=$?
  [ "$status" -eq 0 ] || break
  "$out/tests/platform/platform_tests" --gtest_filter='WindowMessage.*' \
    || status=$?
  [ "$status" -eq 0 ] || break
done
exit "$status"
