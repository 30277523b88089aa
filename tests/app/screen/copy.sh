#!/usr/bin/env bash
# Starts the viewer from a demo card on a private X server, clicks its copy icon at ICON_X,ICON_Y
# (client coordinates of the main window of WIDTHxHEIGHT), waits for the copy-mode dialog and
# takes OUT1; then clicks the dialog's OK button (nothing checked) and takes OUT2 once the
# numbered message shows. Prints the main window's, the dialog's and the message's geometry,
# one a line ("WIDTHxHEIGHT+X+Y"; empty when it never showed).
#
#   copy.sh CARD_DIR OUT1 OUT2 WIDTH HEIGHT ICON_X ICON_Y
set -euo pipefail
card="$1"; out1="$2"; out2="$3"; width="$4"; height="$5"; iconx="$6"; icony="$7"
if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_INNER:-}" != 1 ]; then
  exec env SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    bash "$0" "$@"
fi
# shellcheck source=x_windows.sh
source "$(dirname -- "$(realpath -- "$0")")/x_windows.sh"
start_viewer "$card"

main=$(window_of "${width}x${height}")
echo "$main"
[ -n "$main" ] || exit 0
# The icon answers once the scan has filled the list (a busy machine takes longer): click until
# the dialog shows, up to a minute.
dialog=""
for _ in $(seq 1 20); do
  xdotool mousemove $(( $(left_of "$main") + iconx )) $(( $(top_of "$main") + icony ))
  sleep 0.3
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  for _ in $(seq 1 15); do
    dialog=$(visible_titled "ファイルコピー")
    if [ -n "$dialog" ]; then break; fi
    sleep 0.2
  done
  if [ -n "$dialog" ] || ! kill -0 "$viewer" 2>/dev/null; then break; fi
done
[ -n "$dialog" ] || { echo ""; exit 0; }
# The window may be mapped before it is placed: read its geometry again once it has settled.
sleep 1
dialog=$(visible_titled "ファイルコピー")
echo "$dialog"
[ -n "$dialog" ] || exit 0
import -window root "$out1"
# OK: at 20,112 of the dialog, 85 x 30. The message is the window that was not there before.
before=$(geometries)
xdotool mousemove $(( $(left_of "$dialog") + 62 )) $(( $(top_of "$dialog") + 127 ))
sleep 0.3
xdotool click 1
message=""
for _ in $(seq 1 50); do
  message=$(geometries | comm -13 <(echo "$before") - | grep -vE "^1x1\+" | head -n1 || true)
  if [ -n "$message" ]; then break; fi
  sleep 0.2
done
echo "$message"
sleep 1
import -window root "$out2"
