#!/usr/bin/env bash
# What a screen reader learns of the windows, through AT-SPI as Orca reads it: the
# tool buttons named by their tool tips, the shape buttons checked as they go down,
# the map-name field named after its label, the tag list a window (a "frame", as
# the main window is) with a named text control, the picture an image named 画像
# and described by its size.
#   test_accessibility.sh <path-to-zonefold>   (run through run-in-x.sh)
set -euo pipefail

# A session bus of its own, where the accessibility bus starts on demand.
if [[ -z ${ZONEFOLD_A11Y_SESSION:-} ]]; then
    exec env ZONEFOLD_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

# A copy of the program in $work, its process in $pid, fail and within.
source "$(dirname "$0")/lib.sh" "$1"
checker=$(cd "$(dirname "$0")" && pwd)/accessible.py
accessible() { /usr/bin/python3 "$checker" "$@"; }

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
convert -size 400x300 xc:skyblue "$work/photo.png"
start "$work/photo.png"

within 20 has map_dialog || fail "no map-name dialog"
accessible within "$pid" dialog "Map Name" "text|マップネーム" ||
    fail "the map-name field is not named after its label"
answer_map_dialog

accessible expect "$pid" \
    "push button|開く" "push button|クリップボードへコピー" "push button|その他の領域 (default)" \
    "push button|ズームイン" "push button|ズームアウト" "check box-checked|タグリストの表示" \
    "check box+checked|長方形 (rect)" "check box-checked|円 (circle)" \
    "check box-checked|多角形 (poly)" "image|画像|400 × 300 ピクセル" ||
    fail "the main window's controls are not named as their tool tips"

choose s c # the circle tool: its button goes down, the rectangle's up
accessible expect "$pid" "check box+checked|円 (circle)" "check box-checked|長方形 (rect)" ||
    fail "the shape buttons are not told as checked when down"

choose t w # the tag list
within 10 has tag_window || fail "the tag list did not open"
accessible within "$pid" frame "タグリスト" "text|タグリスト" ||
    fail "the tag list is not a window with a named text control"
accessible expect "$pid" "check box+checked|タグリストの表示" ||
    fail "the tag list's button is not told as down"

quit
echo "PASS"
