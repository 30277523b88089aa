#!/usr/bin/env bash
# Runs every GoogleTest binary of a build once as a whole process, in the working folder and with
# the environment of its CTest entries. CTest runs each case in a process of its own; faults that
# only show when cases share a process (events left queued for a later case, state one case
# leaves behind) show here.
# Usage: tools/whole.sh BUILD_DIR (KESTROVA_JOBS: binaries at a time, all processors by default;
# KESTROVA_WHOLE_EXCLUDE_LABELS: a regular expression of CTest labels; a binary whose cases carry
# a label it matches is left out)
set -euo pipefail
build="$(cd "$1" && pwd)"
logs="$build/whole-logs"
rm -rf "$logs"
mkdir -p "$logs"

# One line per binary: path, working folder, the launcher its CTest entries run it through (its
# words joined by 0x1e; the test folders' own_folders.sh), environment (entries joined by 0x1f).
# A binary with a case of a label the exclusion matches is left out (named on standard error).
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, re, sys
build, exclude = sys.argv[1], sys.argv[2]
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    launcher = command[:2] if len(command) > 2 and command[1].endswith("/own_folders.sh") else []
    command = command[len(launcher):]
    if not command or command[0] in seen or not command[0].startswith(build + "/"):
        continue
    seen.add(command[0])
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    if exclude and any(re.search(exclude, label) for label in props.get("LABELS", [])):
        print("whole: " + command[0].rsplit("/", 1)[-1] + " left out", file=sys.stderr)
        continue
    print("\x1f".join([command[0], props.get("WORKING_DIRECTORY", build),
                       "\x1e".join(launcher)] + list(props.get("ENVIRONMENT", []))))
' "$build" "${KESTROVA_WHOLE_EXCLUDE_LABELS:-}" > "$logs/binaries"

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
tr '\n' '\0' < "$logs/binaries" | xargs -0 -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$logs"
