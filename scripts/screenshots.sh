#!/bin/bash
# Takes the README screenshots: starts Lorvane under Xvfb on copies of sample
# tables and on the demo tables (scripts/make-demo.sh), drives it with xdotool
# and saves docs/screenshot-*.png.
# Needs xvfb-run, xdotool and ImageMagick's import and convert
# (scripts/deps.sh --screenshots).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SAMPLES=${LORVANE_SAMPLES:-$ROOT/../shared/samples}
if [ "${1:-}" != "--inside" ]; then
  "$ROOT/scripts/deps.sh" --screenshots
  cmake --build "$BUILD" -j2 --target lorvane pdxtool
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --inside
fi

# A short fixed path: it shows in the window's path box.
WORK=/tmp/lorvane
rm -rf "$WORK"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/date"
cp "$SAMPLES"/paradoxdriver/db/CUSTOMER.* "$SAMPLES"/rparadox/extdata/biolife.* \
   "$SAMPLES"/paradoxdriver/fields/fmemo.* "$SAMPLES"/paradoxdriver/db-at-ea01cc0e/NOTE1251.* \
   "$SAMPLES"/paradoxdriver/fields/memo.* "$SAMPLES"/paradoxdriver/encrypt/encrypted35.* "$WORK/date/"
chmod u+w "$WORK"/date/*

# The demo tables, with two larger values: a binary value holding every byte
# value (record 1's Date) and a 3000×2000 picture (record 2's Poza).
PDXTOOL="$BUILD/tools/pdxtool"
"$ROOT/scripts/make-demo.sh" "$PDXTOOL" "$WORK/demo" >/dev/null
{
  printf 'LORVANE\0'
  for i in $(seq 0 255); do printf %b "\\x$(printf %02x "$i")"; done
} > "$WORK/bytes.bin"
"$PDXTOOL" set-blob "$WORK/demo/CLIENTI.DB" 1 Date "$WORK/bytes.bin"
# A red frame at its edges shows whether the picture is seen whole.
convert -size 3000x2000 gradient:'#1d4f91'-'#9ad0ec' -fill none -stroke '#d22222' -strokewidth 40 \
  -draw 'rectangle 20,20 2979,1979' -stroke none -fill '#f4c542' -draw 'circle 1500,1000 1500,450' \
  -fill white -pointsize 260 -gravity center -annotate 0 '3000 x 2000' -depth 8 -alpha off "$WORK/big.png"
"$PDXTOOL" set-blob "$WORK/demo/CLIENTI.DB" 2 Poza "$WORK/big.png" --picture
printf '[BALDUK]\nPATH=%s/\n' "$WORK/date" > "$WORK/aliases.cfg"
export LORVANE_ALIASES="$WORK/aliases.cfg"
# What the window remembers (recent folders, chosen code pages) stays here.
export XDG_CONFIG_HOME="$WORK/config"

"$BUILD/app/lorvane" &
APP=$!
sleep 3
WID=$(xdotool search --sync --name '^Lorvane$' | head -1)
# Without a window manager nothing maximizes the window; do it by hand.
xdotool windowmove "$WID" 0 0 windowsize "$WID" 1280 900
sleep 1

open_table() {
  xdotool mousemove --window "$WID" 524 30 click 1
  sleep 2
  xdotool type --delay 20 "$1"
  xdotool key Return
  sleep 2
}

# Hovering the caption panel shows its tooltip; the tooltip is a window of
# its own, so the whole screen (the maximized window) is captured.
# Qt shows tooltips only in the active window; with no window manager a
# click (on the caption panel, which ignores it) makes it active.
hover_caption() {
  sleep 1
  xdotool mousemove --window "$WID" 640 327 click 1
  xdotool mousemove --window "$WID" 600 200 sleep 0.5 mousemove --window "$WID" 600 320 \
    sleep 0.3 mousemove --window "$WID" 640 327
  sleep 3
}

# A cell of the grid, by row (from 0) and the x of its column.
click_cell() {
  xdotool mousemove --window "$WID" "$2" $((79 + 18 * $1)) click 1
  sleep 0.5
}
COMMENTS_X=867

open_table "$WORK/date/CUSTOMER.DB"
hover_caption
import -window root "$ROOT/docs/screenshot-memo.png"

# Text the table's code page (1252) cannot hold, then another row: the one
# error box, with the typed text still in the editor and the record in edit.
click_cell 1 $COMMENTS_X
xdotool mousemove --window "$WID" 600 700 click 1
xdotool key ctrl+End
xdotool type --delay 20 " Жукова called today."
click_cell 4 $COMMENTS_X
sleep 1
import -window root "$ROOT/docs/screenshot-failed-store.png"
xdotool key Return
sleep 0.5
xdotool mousemove --window "$WID" 600 700 click 1
xdotool key Escape

# Ctrl+Delete asks, naming the record; Esc answers Cancel.
click_cell 2 $COMMENTS_X
xdotool key ctrl+Delete
sleep 1
import -window root "$ROOT/docs/screenshot-delete.png"
xdotool key Escape
sleep 0.5

# biolife shows its memo first; a click on the first record's Graphic cell
# (the eighth column) switches the editor panel to the picture view.
open_table "$WORK/date/biolife.db"
xdotool mousemove --window "$WID" 767 79 click 1
sleep 1
hover_caption
import -window root "$ROOT/docs/screenshot-graphic.png"

# A formatted memo: shown greyed, the editor's tooltip says why it cannot be typed into.
open_table "$WORK/date/fmemo.db"
xdotool mousemove --window "$WID" 640 500 click 1
xdotool mousemove --window "$WID" 300 450 sleep 0.5 mousemove --window "$WID" 310 455
sleep 3
import -window root "$ROOT/docs/screenshot-formatted-memo.png"

# The demo's binary value (the Date column, the eighth) in the hex view: Ctrl+H.
open_table "$WORK/demo/CLIENTI.DB"
click_cell 0 767
xdotool key ctrl+h
sleep 1
import -window root "$ROOT/docs/screenshot-hex.png"
xdotool key ctrl+h

# The 3000×2000 picture (the Poza column, the seventh) opens at its natural
# size; "Fit to window" (the fourth entry of its context menu) shows it whole.
# The tooltip gives its size and the scale.
click_cell 1 667
sleep 2
xdotool mousemove --window "$WID" 640 620 click 3
sleep 1
xdotool key Down Down Down Down Return
sleep 2
xdotool mousemove --window "$WID" 640 327 click 1
xdotool mousemove --window "$WID" 600 600 sleep 0.5 mousemove --window "$WID" 620 610 \
  sleep 0.3 mousemove --window "$WID" 640 620
sleep 3
import -window root "$ROOT/docs/screenshot-picture-fit.png"

# NOTE1251's header says 936 and its text is in 1251: the Code page submenu
# (the last entry of a cell's menu) marks 1251 "(suggested)"; twelve steps
# down from 437 reach it.
open_table "$WORK/date/NOTE1251.DB"
xdotool mousemove --window "$WID" 167 79 click 3
sleep 1
xdotool key Up Right
for _ in $(seq 12); do xdotool key Down; done
sleep 1
import -window root "$ROOT/docs/screenshot-codepage.png"
# Choosing it: the status bar says the page is the user's choice.
xdotool key Return
sleep 2
xdotool mousemove --window "$WID" 167 97 click 1
sleep 1
import -window root "$ROOT/docs/screenshot-status.png"

# memo.db emptied with Ctrl+Delete, then text typed into its memo: the new
# record shows in the grid, with the edit mark, while it is typed.
open_table "$WORK/date/memo.db"
click_cell 0 167
for _ in 1 2; do xdotool key ctrl+Delete; sleep 1; xdotool key Return; sleep 1; done
xdotool mousemove --window "$WID" 640 600 click 1
xdotool type --delay 30 "Un rând nou, scris când tabelul era gol."
sleep 1
import -window root "$ROOT/docs/screenshot-new-record.png"
xdotool key Escape

# A protected table: a wrong password, and the box asks again, saying so.
open_table "$WORK/date/encrypted35.db"
xdotool type --delay 30 "nope"
xdotool key Return
sleep 1
import -window root "$ROOT/docs/screenshot-password-retry.png"
xdotool key Escape

# Find in table (Ctrl+Shift+F): a word typed in capitals, Enter. The grid
# moves to the record and its memo column, the memo's own find bar shows
# the match selected.
open_table "$WORK/date/biolife.db"
xdotool key ctrl+shift+f
xdotool type --delay 20 "VENOM"
xdotool key Return
sleep 2
import -window root "$ROOT/docs/screenshot-find.png"
xdotool key Escape

kill "$APP"
