#!/usr/bin/env bash
# Where the windows open under a window manager, frame included: the main window,
# the tag list and the link dialog open with their frames centred on the screen,
# and a main window fitted to a picture named on the command line is fitted with
# the frame it gets and then centred with its fitted size, so that its caption bar
# and its scroll bars stay on the screen.
#   test_placement.sh <path-to-zonefold>   (run through run-in-x.sh)
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$1"

read -r screen_w screen_h < <(screen_size)

# Prints "left top" that centres an outer size on the screen.
centred() { echo "$(((screen_w - $1) / 2)) $(((screen_h - $2) / 2))"; }

expect_centred() { # name window designed-client-width designed-client-height
    local frame l r t b w h
    within 30 framed "$2" || fail "$1: the window got no frame"
    read -r l r t b < <(extents_of "$2")
    w=$(($3 + l + r)) h=$(($4 + t + b))
    frame=$(frame_becomes "$2" "$(centred "$w" "$h") $w $h") ||
        fail "$1: frame $frame, not its designed size framed (${w}x$h) centred at $(centred "$w" "$h")"
    echo "$1: frame $frame (extents $l $r $t $b)"
}

# --- Without a picture: the main window, then the tag list --------------------
start
within 60 has main_window || fail "the main window did not appear"
main=$(main_window)
within 30 framed "$main" || fail "the main window got no frame"
read -r _ client_h < <(client_size "$main")
menu_h=$((client_h - 251)) # the layout's client area lies below the menu bar
((menu_h > 10 && menu_h < 60)) || fail "main window client height $client_h"
expect_centred "main window" "$main" 294 "$client_h"

choose t w # Tags > Show tag window
within 30 has tag_window || fail "Tags > Show tag window did not show it"
expect_centred "tag list" "$(tag_window)" 543 116

# --- The link dialog, for a rectangle drawn on a picture -----------------------
# Opened from the command line: the view lies below the strip, at the client's top.
choose t w # the tag list away again
within 30 eval '! has tag_window' || fail "the tag list did not hide"
quit
rm -f "$work/Zonefold.ini"
start "$(picture 300x10)"
answer_map_dialog
main=$(main_window)
opened_frame_of "$main" >/dev/null || fail "the main window was not put in its place"
activate_window "$main" || fail "the main window could not be activated"
xdotool mousemove --window "$main" 20 $((menu_h + 32 + 2)) click 1 sleep 0.3 \
    mousemove --window "$main" 80 $((menu_h + 32 + 8)) click 1
within 30 has href_dialog || fail "no link dialog after a rectangle"
expect_centred "link dialog" "$(href_dialog)" 229 133
activate_window "$(href_dialog)" || fail "the link dialog could not be activated"
xdotool key Escape
within 30 eval '! has href_dialog' || fail "the link dialog did not close"
quit

# --- A picture named on the command line: fitted, then centred -----------------
# The fit is made before the window is placed, with its frame's corner at the
# screen's corner: a window as wide as the view (at least 310 overall) and as high
# as the view and the strip, each cut to the screen; then the outer frame is centred.
for size in 300x10 200x1500 1700x1300; do
    rm -f "$work/Zonefold.ini"
    start "$(picture "$size")"
    answer_map_dialog
    main=$(main_window)
    within 30 framed "$main" || fail "picture $size: the main window got no frame"
    read -r l r t b < <(extents_of "$main")
    view_w=${size%x*} view_h=${size#*x}
    ((want_w = view_w <= 310 ? 310 : view_w + l + r, want_w = want_w > screen_w ? screen_w : want_w))
    ((want_h = view_h + 32 + menu_h + t + b, want_h = want_h > screen_h ? screen_h : want_h))
    want="$(centred "$want_w" "$want_h") $want_w $want_h"
    frame=$(frame_becomes "$main" "$want") || fail "picture $size: main window frame $frame, not $want"
    echo "picture $size from the command line: frame $frame, as expected"
    quit
done

echo "PASS"
