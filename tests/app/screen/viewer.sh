# shellcheck shell=bash
# shellcheck disable=SC2034  # main_*, viewer_status: set for the scripts that source this
# The screen tests' runner, to be sourced by their scripts: the real program on a demo card on a
# private X server, with folders of its own, its windows found as a user sees them, and the
# user's steps (clicks, keys, drags, waits for a window, screenshots).
#
#   source viewer.sh
#   viewer_display "$@"          first: runs the script again on a private Xvfb (1920 x 1200, a
#                                free display) unless it is already there; makes the private
#                                folders and ends whatever the script started when it exits
#   viewer_start CARD [PROGRAM]  starts the program (default: the card's Kestrova) from the card's
#                                program folder; its output goes where the call's output goes
#   viewer_main WIDTH HEIGHT [TRIES]   waits for the main window (the viewable top-level window of
#                                that client size) and sets main_id, main_geometry, main_left and
#                                main_top
#   viewer_steps FILE            runs a file of steps in the main window (see viewer_steps)
#
# Geometries are xwininfo's "WIDTHxHEIGHT+X+Y". A wait polls every 0.2 s for the tries given and
# gives up early once the program has ended; each caller names the longest delay it accepts.

viewer_here="$(cd "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"

# True inside the private X server that viewer_display starts.
viewer_on_display() { [ -n "${DISPLAY:-}" ] && [ "${KESTROVA_VIEWER_XVFB:-}" = 1 ]; }

# Every start gets a runtime folder of its own (the single-instance lock lives there: other
# tests start viewers of their own at the same time). The home folder is the script's own; the
# cache (the browser's profile lives there), settings and data folders are those of the test
# process (tests/own_folders.sh), or under that home folder when none are given.
viewer_display() {
  if ! viewer_on_display; then
    exec env KESTROVA_VIEWER_XVFB=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
      bash "$0" "$@"
  fi
  viewer_top=$(mktemp -d)
  chmod 700 "$viewer_top"
  mkdir -m 0700 "$viewer_top/home"
  export HOME="$viewer_top/home"
  viewer=""
  viewer_starts=0
  sound_server=""
  viewer_watchdog=""
  trap viewer_cleanup EXIT
  trap 'echo "$(basename -- "$0"): stopped" >&2; exit 1' TERM INT
}

viewer_cleanup() {
  viewer_stop
  if [ -n "$sound_server" ]; then kill "$sound_server" 2>/dev/null || true; fi
  if [ -n "$viewer_watchdog" ]; then kill "$viewer_watchdog" 2>/dev/null || true; fi
  rm -rf "$viewer_top"
}

# Whatever hangs, the script ends (TERM) within that many seconds.
viewer_deadline() {
  (
    sleep "$1" &
    nap=$!
    trap 'kill "$nap"; exit 0' TERM
    wait "$nap"
    kill -TERM $$
  ) 2>/dev/null &
  viewer_watchdog=$!
}

viewer_start() {
  local card="$1" program="${2:-./Kestrova}" runtime
  viewer_starts=$((viewer_starts + 1))
  runtime="$viewer_top/runtime-$viewer_starts"
  mkdir -m 0700 "$runtime"
  (cd "$card/Kestrova" && XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    KESTROVA_DRIVE_ROOT="$card" KESTROVA_BOXES_TO_STDERR=1 exec "$program") &
  viewer=$!
}

viewer_running() { [ -n "$viewer" ] && kill -0 "$viewer" 2>/dev/null; }

# Ends the program (TERM, after 5 s KILL) unless it has ended.
viewer_stop() {
  [ -n "${viewer:-}" ] || return 0
  kill "$viewer" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
  viewer=""
}

# Waits up to TRIES polls for the program to end by itself; sets viewer_status to its exit status,
# or to "timeout". (Not in a subshell: only this shell can wait for the program.)
viewer_wait_exit() {
  viewer_status=timeout
  for _ in $(seq 1 "$1"); do
    if ! viewer_running; then
      set +e
      wait "$viewer"
      viewer_status=$?
      set -e
      viewer=""
      break
    fi
    sleep 0.2
  done
}

# Runs COMMAND every 0.2 s, up to TRIES times, until it prints something (which it prints), or
# until the program has ended.
viewer_until() {
  local tries="$1" found=""
  shift
  for _ in $(seq 1 "$tries"); do
    found=$("$@" || true)
    if [ -n "$found" ] || ! viewer_running; then break; fi
    sleep 0.2
  done
  echo "$found"
}

# --- Windows ---

# The geometry of every top-level window, one a line, sorted.
viewer_geometries() {
  xwininfo -root -children 2>/dev/null | grep -oE "[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+" | sort -u
}

# "ID GEOMETRY" of a viewable top-level window of client size WIDTH x HEIGHT, or nothing. Only a
# viewable one counts: Qt keeps other top-level windows unmapped (the map page's browser has
# some of 640 x 480), and the main window's native window is made anew once the browser joins it.
viewer_find() {
  local id geometry
  while read -r id geometry; do
    if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
      echo "$id $geometry"
      return 0
    fi
  done < <(xwininfo -root -children 2>/dev/null |
    grep -oE "^ +0x[0-9a-f]+ .* ${1}x${2}\+-?[0-9]+\+-?[0-9]+" |
    sed -E "s/^ +(0x[0-9a-f]+) .* (${1}x${2}\+-?[0-9]+\+-?[0-9]+)$/\1 \2/" || true)
  return 0
}

# viewer_find, waiting up to TRIES polls (default 150: 30 s).
viewer_wait() { viewer_until "${3:-150}" viewer_find "$1" "$2"; }

# The main window: sets main_id, main_geometry, main_left and main_top; false when none showed.
viewer_main() {
  local found
  found=$(viewer_wait "$1" "$2" "${3:-150}")
  [ -n "$found" ] || return 1
  main_id="${found%% *}"
  main_geometry="${found#* }"
  main_left=$(left_of "$main_geometry")
  main_top=$(top_of "$main_geometry")
}

# The main window's id once more (found again after the browser remade it).
viewer_main_again() {
  local found
  found=$(viewer_find "$(width_of "$main_geometry")" "$(height_of "$main_geometry")")
  if [ -n "$found" ]; then main_id="${found%% *}"; fi
}

# The geometry of the window ID, or nothing.
viewer_geometry_of() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width:/ {w=$NF} /^  Height:/ {h=$NF} END {if (w != "") print w "x" h "+" x "+" y}'
}

viewer_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }

# The geometry of the viewable top-level window titled exactly TITLE, or nothing.
viewer_titled() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [ -n "$id" ] || return 0
  viewer_geometry_of "$id"
}

# viewer_titled, waiting up to TRIES polls.
viewer_wait_titled() { viewer_until "$2" viewer_titled "$1"; }

# A window that is not among the geometries BEFORE (one a line; the 1 x 1 ones left out).
viewer_new_window() {
  viewer_geometries | comm -13 <(echo "$1") - | grep -vE "^1x1\+" | head -n1 || true
}

viewer_wait_new_window() { viewer_until "$2" viewer_new_window "$1"; }

width_of() { echo "$1" | sed -E 's/^([0-9]+)x.*$/\1/'; }
height_of() { echo "$1" | sed -E 's/^[0-9]+x([0-9]+)\+.*$/\1/'; }
left_of() { echo "$1" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\1/'; }
top_of() { echo "$1" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/'; }

# --- Input, as a user gives it (screen coordinates) ---

# Moves the pointer to X,Y, clicks button 1 there and waits SECONDS (default none). (The move is
# not --sync: that waits in vain when the pointer is already there, as for a repeated click.)
viewer_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  if [ -n "${3:-}" ]; then sleep "$3"; fi
}

viewer_double_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click --repeat 2 --delay 60 1
}

# Drags with button 1 from X0,Y to X1,Y through the middle.
viewer_drag() {
  timeout 10 xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((($1 + $3) / 2)) "$2" sleep 0.2 mousemove "$3" "$2" sleep 0.2 mouseup 1
}

# Presses and releases the keys (xdotool names: Down, Return, x, ctrl+a).
viewer_key() { xdotool key --delay 200 "$@"; }

# Types TEXT, a key every DELAY ms (default 100).
viewer_type() { xdotool type --delay "${2:-100}" -- "$1"; }

# Gives the keyboard to the viewable window titled TITLE, waiting up to 10 s for it.
viewer_focus() {
  local id=""
  for _ in $(seq 1 50); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then break; fi
    sleep 0.2
  done
  [ -n "$id" ] || { echo "$(basename -- "$0"): no window \"$1\" to focus" >&2; return 1; }
  xdotool windowfocus --sync "$id"
}

# Asks the window ID to close as a window manager's close box does.
viewer_close() { python3 "$viewer_here/wmclose.py" "$1"; }

# A screenshot of the whole screen.
viewer_shot() { import -window root "$1"; }

# Runs a file of steps in the main window (viewer_main first), one a line; blank lines and lines
# starting with # are skipped:
#   click X Y      a click at X,Y of the main window's client area
#   key NAME...    presses and releases the keys
#   type TEXT      types the text
#   sleep SECONDS  waits
#   shot PNG       a screenshot of the whole screen
viewer_steps() {
  local step rest x y
  while read -r step rest || [ -n "$step" ]; do
    case "$step" in
      "" | "#"*) ;;
      click)
        read -r x y <<<"$rest"
        viewer_click $((main_left + x)) $((main_top + y))
        ;;
      key)
        # shellcheck disable=SC2086
        viewer_key $rest
        ;;
      type) viewer_type "$rest" ;;
      sleep) sleep "$rest" ;;
      shot) viewer_shot "$rest" ;;
      *)
        echo "$(basename -- "$0"): unknown step: $step" >&2
        return 2
        ;;
    esac
  done <"$1"
}

# --- Sound ---

# A private PulseAudio with one null sink SINK as ALSA's "default" device (no sound card needed),
# at VOLUME (65536 full); the program started after it plays there. Sets sound_server.
viewer_sound_server() {
  local sink="$1" volume="$2" folder="$viewer_top/pulse"
  mkdir -m 0700 "$folder"
  export PULSE_SERVER="unix:$folder/pulse/native"
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$folder/asound.conf"
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$folder/asound.conf"
  XDG_RUNTIME_DIR="$folder" timeout 20 pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
    --use-pid-file=yes --load="module-null-sink sink_name=$sink" \
    --load=module-native-protocol-unix >"$folder/pulse.log" 2>&1
  for _ in $(seq 1 50); do
    sound_server=$(cat "$folder/pulse/pid" 2>/dev/null || true)
    if [ -n "$sound_server" ]; then break; fi
    sleep 0.1
  done
  if [ -z "$sound_server" ]; then
    echo "$(basename -- "$0"): no sound server" >&2
    cat "$folder/pulse.log" >&2
    return 1
  fi
  timeout 10 pactl set-sink-volume "$sink" "$volume"
  timeout 10 pactl set-default-sink "$sink"
}

# The sink's front-left volume.
viewer_sink_volume() {
  timeout 10 pactl get-sink-volume "$1" | grep -oE 'front-left: [0-9]+' | grep -oE '[0-9]+$'
}
