#!/usr/bin/env bash
# Builds the whole program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# a tree of their own, runs every test through CTest (not the fuzz, ThreadSanitizer and sanitized
# screen runs, which build trees of their own) and then every test binary once as a whole
# process.
# Leaks are reported, but for those inside the system's libraries (tools/lsan.supp).
# Usage: tools/asan.sh BUILD_DIR (KESTROVA_JOBS: parallel jobs, all processors by default)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
jobs="${KESTROVA_JOBS:-$(nproc)}"
mkdir -p "$out"
# GCC's flow analysis gives false "may be used uninitialized" warnings in the standard library
# (std::regex, std::function) once the sanitizers instrument it.
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized" \
  > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" -j"$jobs"

# The full unwinder for allocation stacks: the system's libraries have no frame pointers, and the
# suppressions of tools/lsan.supp match frames deep inside them.
# The map page's browser (Qt WebEngine's Chromium) frees some of its own objects with a sized
# delete of another size; that one check is off, every other one stays.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$src/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The real program on a demo card under Xvfb (label real_program: the screen, sound and report
# tests) is left to the plain build: under the sanitizers it starts too slowly for their waits, and
# Qt's D-Bus thread leaks inside libdbus there. So are the tests that must run alone (label alone:
# their timings).
ctest --test-dir "$out" --output-on-failure -j"$jobs" -LE '^(fuzz|tsan|asan|real_program|alone)$'
KESTROVA_WHOLE_EXCLUDE_LABELS='^(real_program|alone)$' bash "$src/tools/whole.sh" "$out"
