#!/usr/bin/env bash
# The report as a user meets it: the real program on a demo card under Xvfb, driven by xdotool.
# The report icon opens the period dialog; the card's day (2023/05/01) becomes a report, a comment
# is typed, the report is saved through the save dialog, loaded back through the period dialog's
# report-file choice and the open dialog, and printed through the print dialog to a PDF file.
# Screenshots and the printed page stay in BUILD/artifacts/ (report-ui-*.png).
#
#   report_screen.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=../app/screen/viewer.sh
source "$repo/tests/app/screen/viewer.sh"
if ! viewer_on_display; then
  export REPORT_SCREEN_CARD="$build/report-screen-card"
  bash "$repo/tools/democard.sh" "$REPORT_SCREEN_CARD" "$build" > /dev/null
fi
viewer_display "$@"
card="$REPORT_SCREEN_CARD"
art="$build/artifacts"
mkdir -p "$art"
out="$viewer_top/out"
mkdir "$out"
viewer_start "$card" > "$out/viewer.log" 2>&1

fail() {
  echo "report_screen: $*" >&2
  viewer_shot "$art/report-ui-failure.png" || true
  cat "$out/viewer.log" >&2 || true
  exit 1
}
# The origin "X Y" of the top-level window with the given title, waiting for it.
origin() {
  local g
  g=$(viewer_wait_titled "$1" 50)
  [ -n "$g" ] || fail "no window \"$1\""
  echo "$(left_of "$g") $(top_of "$g")"
}
focus() { viewer_focus "$1" || fail "no window \"$1\""; }
click() { viewer_click "$1" "$2" "${3:-0.3}"; }
shot() { viewer_shot "$art/report-ui-$1.png"; }

viewer_main 1440 1030 100 || fail "no main window"
sleep 3
mx="$main_left"
my="$main_top"

# The report icon (top left), then the period: both dates from today to 2023/05/01, section by
# section (year, month, day) with the down key.
click $((mx + 78)) $((my + 47)) 1.5
read -r px py < <(origin "日時指定")
focus "日時指定"
today_year=$(date +%Y)
today_month=$((10#$(date +%m)))
today_day=$((10#$(date +%d)))
set_date() {
  click $((px + 105)) $((py + $1)) 0.2
  for _ in $(seq $((today_year - 2023))); do viewer_key Down; done
  click $((px + 145)) $((py + $1)) 0.2
  if [ "$today_month" -gt 5 ]; then
    for _ in $(seq $((today_month - 5))); do viewer_key Down; done
  elif [ "$today_month" -lt 5 ]; then
    for _ in $(seq $((5 - today_month))); do viewer_key Up; done
  fi
  click $((px + 163)) $((py + $1)) 0.2
  if [ "$today_day" -gt 1 ]; then
    for _ in $(seq $((today_day - 1))); do viewer_key Down; done
  fi
}
set_date 45
set_date 75
shot 1-period
click $((px + 216)) $((py + 141)) 3
read -r rx ry < <(origin "帳票出力画面")
focus "帳票出力画面"
shot 2-built

# A comment of two lines, then 保存: the save dialog proposes the name; a path is typed.
click $((rx + 300)) $((ry + 280))
viewer_type "Xvfb report" 40
viewer_key Return
viewer_type "second line" 40
click $((rx + 446)) $((ry + 379)) 2
shot 3-save-dialog
viewer_key ctrl+a
viewer_type "$out/screen-report" 20
viewer_key Return
sleep 1.5
shot 4-saved
[ -f "$out/screen-report.dat" ] || fail "the report was not saved"
focus "イベント集計表示"
viewer_key Return
sleep 0.5

# 閉じる, the report icon again, "帳票ファイル読込み", OK, the open dialog.
click $((rx + 595)) $((ry + 379)) 1
click $((mx + 78)) $((my + 47)) 1.5
focus "日時指定"
click $((px + 18)) $((py + 107))
click $((px + 216)) $((py + 141)) 2
shot 5-open-dialog
viewer_key ctrl+a
viewer_type "$out/screen-report.dat" 20
viewer_key Return
sleep 2
read -r rx ry < <(origin "帳票出力画面")
shot 6-loaded
convert "$art/report-ui-6-loaded.png" -crop "669x402+$rx+$ry" +repage "$art/report-ui-6-loaded-report.png"

# 印刷: the print dialog's PDF printer, its output file typed.
focus "帳票出力画面"
click $((rx + 523)) $((ry + 379)) 2
# Qt's own dialogs speak Japanese: the print dialog is "印刷".
read -r qx qy < <(origin "印刷")
shot 7-print-dialog
focus "印刷"
click $((qx + 190)) $((qy + 119)) 0.2
viewer_key ctrl+a
viewer_type "$out/screen-report.pdf" 20
click $((qx + 200)) $((qy + 159)) 3
[ -f "$out/screen-report.pdf" ] || fail "nothing was printed"
pdftoppm -r 60 -png -singlefile "$out/screen-report.pdf" "$art/report-ui-8-printed-page"

# What the user saw: the file's 17 records with the comment last; the loaded dialog shows the
# comment; one landscape page with the report's ink on it.
python3 - "$out/screen-report.dat" <<'PY' || fail "the saved report file is not a report"
import struct, sys
data = open(sys.argv[1], 'rb').read()
at, records = 0, []
while at < len(data):
    (n,) = struct.unpack_from('<i', data, at)
    records.append(data[at + 4:at + 4 + n])
    at += 4 + n
assert at == len(data) and len(records) == 17, (at, len(data), len(records))
assert all(r[:2] == b'BM' for r in records[:3]), 'strips'
assert records[16].rstrip(b'\0') == b'Xvfb report\r\nsecond line', records[16]
assert records[5 + 6].rstrip(b'\0') == b'1\x89\xf1', records[11]  # one acceleration: "1回"
PY
pdfinfo "$out/screen-report.pdf" | grep -qE "^Pages: +1$" || fail "not one page"
pdfinfo "$out/screen-report.pdf" | grep -qE "^Page size: +842 x 595 pts" || fail "not landscape A4"
ink=$(convert "$art/report-ui-8-printed-page.png" -colorspace Gray -threshold 50% -negate \
  -format "%[fx:int(mean*w*h)]" info:)
[ "$ink" -gt 200 ] || fail "the printed page is empty ($ink dark pixels)"
comment=$(convert "$art/report-ui-6-loaded-report.png" -crop 200x40+120+252 +repage -colorspace Gray \
  -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info:)
[ "$comment" -gt 50 ] || fail "the loaded report shows no comment ($comment dark pixels)"
echo "report_screen: saved, loaded and printed; printed ink $ink, comment ink $comment"
