#!/usr/bin/env bash
# Runs every GoogleTest binary of a build once as a whole process, in the working folder and with
# the environment of its CTest entries. CTest runs each case in a process of its own; faults that
# only show when cases share a process (events left queued for a later case, state one case
# leaves behind) show here.
# Usage: tools/whole.sh BUILD_DIR (KESTROVA_JOBS: binaries at a time, all processors by default;
# KESTROVA_WHOLE_EXCLUDE: a regular expression of binary names left out)
set -euo pipefail
build="$(cd "$1" && pwd)"
logs="$build/whole-logs"
rm -rf "$logs"
mkdir -p "$logs"

# One line per binary: path, working folder, the launcher its CTest entries run it through (its
# words joined by 0x1e; the test folders' own_folders.sh), environment (entries joined by 0x1f).
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    launcher = command[:2] if len(command) > 2 and command[1].endswith("/own_folders.sh") else []
    command = command[len(launcher):]
    if not command or command[0] in seen or not command[0].startswith(sys.argv[1] + "/"):
        continue
    seen.add(command[0])
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    print("\x1f".join([command[0], props.get("WORKING_DIRECTORY", sys.argv[1]),
                       "\x1e".join(launcher)] + list(props.get("ENVIRONMENT", []))))
' "$build" > "$logs/binaries"

run_one() {
  local line="$1" logs="$2"
  local fields binary dir launcher name rc
  IFS=$'\x1f' read -r -a fields <<< "$line"
  binary="${fields[0]}"
  dir="${fields[1]}"
  launcher=()
  if [ -n "${fields[2]:-}" ]; then IFS=$'\x1e' read -r -a launcher <<< "${fields[2]}"; fi
  name="$(basename "$binary")"
  rc=0
  (cd "$dir" && env "${fields[@]:3}" timeout 1500 "${launcher[@]}" "$binary") > "$logs/$name.log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "whole: $name FAILED (exit $rc); the end of its output:"
    tail -n 40 "$logs/$name.log"
    return 1
  fi
  echo "whole: $name passed"
}
export -f run_one

jobs="${KESTROVA_JOBS:-$(nproc)}"
if [ -n "${KESTROVA_WHOLE_EXCLUDE:-}" ]; then
  while IFS= read -r line; do
    name="$(basename "${line%%$'\x1f'*}")"
    if [[ "$name" =~ $KESTROVA_WHOLE_EXCLUDE ]]; then
      echo "whole: $name left out" >&2
    else
      printf '%s\n' "$line"
    fi
  done < "$logs/binaries" > "$logs/binaries.kept"
  mv "$logs/binaries.kept" "$logs/binaries"
fi
tr '\n' '\0' < "$logs/binaries" | xargs -0 -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"
