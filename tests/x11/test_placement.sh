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
    local frame l r t b x y w h
    frame=$(settled_frame_of "$2")
    read -r x y w h <<<"$frame"
    read -r l r t b < <(extents_of "$2")
    echo "$1: frame $frame (extents $l $r $t $b)"
    ((w == $3 + l + r && h == $4 + t + b)) || fail "$1: outer size ${w}x$h, not its designed size framed"
    [[ "$x $y" == "$(centred "$w" "$h")" ]] ||
        fail "$1: frame at $x,$y is not centred ($(centred "$w" "$h")): $((y)) above, $((screen_h - y - h)) below"
}

# --- Without a picture: the main window, then the tag list --------------------
start
within 20 has main_window || fail "the main window did not appear"
main=$(main_window)
within 5 framed "$main" || fail "the main window got no frame"
read -r _ client_h < <(client_size "$main")
menu_h=$((client_h - 251)) # the layout's client area lies below the menu bar
((menu_h > 10 && menu_h < 60)) || fail "main window client height $client_h"
expect_centred "main window" "$main" 294 "$client_h"

choose t w # Tags > Show tag window
within 10 has tag_window || fail "Tags > Show tag window did not show it"
expect_centred "tag list" "$(tag_window)" 543 116

# --- The link dialog, for a rectangle drawn on a picture -----------------------
# Opened from the command line: the view lies below the strip, at the client's top.
choose t w # the tag list away again
within 10 eval '! has tag_window' || fail "the tag list did not hide"
quit
rm -f "$work/Zonefold.ini"
start "$(picture 300x10)"
answer_map_dialog
main=$(main_window)
read -r x y _ _ < <(settled_frame_of "$main")
read -r l _ t _ < <(extents_of "$main")
view_x=$((x + l)) view_y=$((y + t + menu_h + 32))
activate_window "$main" || fail "the main window could not be activated"
xdotool mousemove $((view_x + 20)) $((view_y + 2)) click 1 sleep 0.3 \
    mousemove $((view_x + 80)) $((view_y + 8)) click 1
within 10 has href_dialog || fail "no link dialog after a rectangle"
expect_centred "link dialog" "$(href_dialog)" 229 133
activate_window "$(href_dialog)" || fail "the link dialog could not be activated"
xdotool key Escape
within 10 eval '! has href_dialog' || fail "the link dialog did not close"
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
    frame=$(settled_frame_of "$main")
    read -r l r t b < <(extents_of "$main")
    view_w=${size%x*} view_h=${size#*x}
    ((want_w = view_w <= 310 ? 310 : view_w + l + r, want_w = want_w > screen_w ? screen_w : want_w))
    ((want_h = view_h + 32 + menu_h + t + b, want_h = want_h > screen_h ? screen_h : want_h))
    want="$(centred "$want_w" "$want_h") $want_w $want_h"
    echo "picture $size from the command line: frame $frame, expected $want"
    [[ $frame == "$want" ]] || fail "picture $size: main window frame $frame, not $want"
    quit
done

echo "PASS"
