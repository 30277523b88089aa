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
