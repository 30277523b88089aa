#!/usr/bin/env bash
# Sets up the machine, configures, builds and runs every test through CTest, then runs each test
# binary once as a whole process, and finally the whole suite again built with AddressSanitizer
# and UndefinedBehaviorSanitizer (tools/asan.sh, a build tree of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
KESTROVA_WHOLE_EXCLUDE_LABELS='^alone$' bash tools/whole.sh build
bash tools/asan.sh build/asan-build
