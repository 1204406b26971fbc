#!/bin/bash
# Takes the README screenshots: starts Lorvane under Xvfb on copies of two
# sample tables, drives it with xdotool and saves docs/screenshot-*.png.
# Needs xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SAMPLES=${LORVANE_SAMPLES:-$ROOT/../shared/samples}
if [ "${1:-}" != "--inside" ]; then
  cmake --build "$BUILD" -j2 --target lorvane
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --inside
fi

# A short fixed path: it shows in the window's path box.
WORK=/tmp/lorvane
rm -rf "$WORK"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/date"
cp "$SAMPLES"/paradoxdriver/db/CUSTOMER.* "$SAMPLES"/rparadox/extdata/biolife.* "$WORK/date/"
chmod u+w "$WORK"/date/*
printf '[BALDUK]\nPATH=%s/\n' "$WORK/date" > "$WORK/aliases.cfg"
export LORVANE_ALIASES="$WORK/aliases.cfg"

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

open_table "$WORK/date/CUSTOMER.DB"
hover_caption
import -window root "$ROOT/docs/screenshot-memo.png"

# biolife shows its memo first; a click on the first record's Graphic cell
# (the eighth column) switches the editor panel to the picture view.
open_table "$WORK/date/biolife.db"
xdotool mousemove --window "$WID" 767 79 click 1
sleep 1
hover_caption
import -window root "$ROOT/docs/screenshot-graphic.png"

kill "$APP"
