#!/usr/bin/env bash
# The viewer on the demo card, from a fresh machine: set up, configure, build, make the card
# (again only when the program or the tools are newer than it) and start the viewer with X11
# (XWayland on a Wayland desktop) from the card's program folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Kestrova kestrova-asfbuild

card="$repo/build/democard"
stamp="$card/Kestrova/Kestrova"
if [ ! -e "$stamp" ] || [ "build/app/Kestrova" -nt "$stamp" ] ||
   [ "build/tools/asfbuild/kestrova-asfbuild" -nt "$stamp" ] || [ "tools/democard.sh" -nt "$stamp" ]; then
  bash tools/democard.sh "$card" "$repo/build"
fi

cd "$card/Kestrova"
export QT_QPA_PLATFORM=xcb
export KESTROVA_DRIVE_ROOT="$card"
exec ./Kestrova "$@"
