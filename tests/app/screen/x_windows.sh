# Shell functions of the screen scripts, to be sourced: the X server's top-level windows.

# The geometry of every mapped top-level window ("WIDTHxHEIGHT+X+Y"), one a line, sorted.
geometries() {
  xwininfo -root -children 2>/dev/null | grep -oE "[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+" | sort -u
}
# The geometry of the viewable top-level window titled exactly NAME, or empty.
visible_titled() {
  local id info
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [ -n "$id" ] || return 0
  info=$(xwininfo -id "$id" 2>/dev/null) || return 0
  echo "$(echo "$info" | awk '/^  Width:/{print $2}')x$(echo "$info" | awk '/^  Height:/{print $2}')+$(echo "$info" | awk '/Absolute upper-left X:/{print $4}')+$(echo "$info" | awk '/Absolute upper-left Y:/{print $4}')"
}
width_of() { echo "$1" | sed -E 's/^([0-9]+)x.*$/\1/'; }
left_of() { echo "$1" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\1/'; }
top_of() { echo "$1" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/'; }

# Starts the viewer from the program folder of the demo card CARD with a runtime folder of its
# own (the single-instance lock lives there) and boxes on standard error; sets viewer (its
# process) and ends it, and removes the folder, when the script exits.
start_viewer() {
  local card="$1"
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  (cd "$card/Kestrova" && XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    KESTROVA_DRIVE_ROOT="$card" KESTROVA_BOXES_TO_STDERR=1 exec ./Kestrova) &
  viewer=$!
  trap 'kill "$viewer" 2>/dev/null || true; wait "$viewer" 2>/dev/null || true; rm -rf "$runtime"' EXIT
}
# The geometry of a mapped top-level window of that size ("WIDTHxHEIGHT"), waiting up to 30 s
# or until the viewer has ended.
window_of() {
  local size="$1" found=""
  for _ in $(seq 1 150); do
    found=$(geometries | grep -E "^${size}\+" | head -n1 || true)
    if [ -n "$found" ] || ! kill -0 "$viewer" 2>/dev/null; then break; fi
    sleep 0.2
  done
  echo "$found"
}
