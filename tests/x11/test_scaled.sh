#!/usr/bin/env bash
# The real program on scaled screens: at QT_SCALE_FACTOR=2, at QT_SCALE_FACTOR=1.5
# and with Xft.dpi: 144 and no Qt variable. On each:
#  - the window fitted to a 400 x 300 picture shows its last row and column (no
#    scroll bars over them);
#  - clicks on every device pixel of a run, at zooms -1, 0 and +1, give in the
#    markup on the real clipboard the picture pixel whose square holds the
#    pointer: trunc(view position / view scale), with the view position exact to
#    the device pixel; at zoom 0 that is the pixel drawn under the pointer;
#  - a rectangle's inverted band starts at the pointer's device pixel.
# The picture's pixels tell where they lie (scaled.py), so screenshots say which
# picture pixel each device pixel shows.
#   test_scaled.sh <path-to-zonefold>   (run through run-in-x.sh)
# With ZONEFOLD_SHOTS set, the screenshots at 200 % are kept there.
set -euo pipefail

# A copy of the program in $work, its process in $pid, fail and within.
source "$(dirname "$0")/lib.sh" "$1"
helper=$(cd "$(dirname "$0")" && pwd)/scaled.py
scaled() { /usr/bin/python3 "$helper" "$@"; }

scaled picture "$work/coded.png" 400 300
failed=()

# Where the client area of the main window lies on the screen, and its size.
client_geometry() {
    xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# A screenshot of the main window's client area.
shoot() { import -window root -depth 8 -crop "${cw}x${ch}+${cx}+${cy}" +repage "$work/$1.png"; }

# Clicks at a device pixel of the client area.
click_at() { # x y [button]
    xdotool mousemove $((cx + $1)) $((cy + $2)) click "${3:-1}"
}

# The coordinates of the last area line of the markup on the clipboard.
last_coords() {
    printf before | xclip -selection clipboard -i >/dev/null 2>&1
    activate_window "$main" || fail "the main window could not be activated"
    xdotool key ctrl+c
    within 10 eval '[[ $(xclip -selection clipboard -o 2>/dev/null) != before ]]' ||
        fail "Ctrl+C put nothing on the clipboard"
    xclip -selection clipboard -o | tr -d '\r' | grep '<area' | tail -n 1 |
        sed 's/.*coords="\([^"]*\)".*/\1/'
}

# Answers the link dialog that completing an area brings up.
answer_link_dialog() {
    within 10 has href_dialog || fail "no link dialog"
    activate_window "$(href_dialog)" || fail "the link dialog could not be activated"
    xdotool key Return
    within 10 eval '! has href_dialog' || fail "the link dialog did not close"
}

# Clicks a run of 12 device pixels along a diagonal from $1,$2 as the corners of
# one polygon, each between two far corners (no two clicks close together, so no
# double click and no closing), and prints the picture pixels the markup gives
# for the run.
run_of_clicks() { # x y far-x far-y
    local x=$1 y=$2 fx=$3 fy=$4 i
    click_at "$fx" "$fy"
    for i in $(seq 0 11); do
        click_at $((x + i)) $((y + i))
        click_at "$fx" $((fy - 40))
    done
    [[ -n ${shot_polygon:-} ]] && screenshot "$shot_polygon" >/dev/null
    click_at "$fx" "$fy" # closes it, on its first corner
    answer_link_dialog
    last_coords | tr ' ' '\n' | awk 'NR % 2 == 0' | head -n 12 | tr '\n' ' ' | sed 's/ $//'
}

points_of_run() { # x y: the device pixels clicked, as x,y
    local i out=()
    for i in $(seq 0 11); do out+=("$(($1 + i)),$(($2 + i))"); done
    echo "${out[@]}"
}

check_scale() { # name ratio
    local name=$1 ratio=$2
    echo "--- $name (device pixel ratio $ratio)"
    rm -f "$work/Zonefold.ini"
    start "$work/coded.png"
    answer_map_dialog
    main=$(main_window)
    settled_frame_of "$main" >/dev/null
    activate_window "$main" || fail "$name: the main window could not be activated"
    read -r cx cy cw ch < <(client_geometry)
    shoot zoom0
    [[ $name == "QT_SCALE_FACTOR=2" && -n ${ZONEFOLD_SHOTS:-} ]] && screenshot scaled-200-main >/dev/null

    # The fitted window shows the picture's corners, the last row and column too.
    local missing
    missing=$(scaled missing "$work/zoom0.png" 0,0 399,0 0,299 399,299 200,299 399,150)
    echo "$name: fitted client area ${cw}x$ch, picture pixels not shown: ${missing:-none}"
    [[ -z $missing ]] || failed+=("$name: the fitted window does not show $missing")

    # The view's corner on the screen, to the quarter device pixel.
    local ox oy
    { read -r ox; read -r oy; } < <(scaled origin "$work/zoom0.png" "$ratio" 0 0 "$cw" "$ch")
    [[ $ox != *" "* && $oy != *" "* && $ox != none && $oy != none ]] ||
        fail "$name: the view's corner is not told by the screenshot (x: $ox; y: $oy)"
    echo "$name: view corner at device $ox,$oy of the client area"

    # At a whole scale the 16-colour glyphs are drawn pixel for pixel: a button
    # shows its glyph's few colours and its face, no blend of them. The tool
    # strip (32 logical pixels high) lies just above the view.
    if [[ $ratio == 2 ]]; then
        local left colours strip=$((oy - 64))
        for left in 2 26 50 218 242; do
            colours=$(convert "$work/zoom0.png" -crop "50x50+$((left * 2))+$((strip + 4))" +repage \
                -unique-colors -format %w info:)
            echo "$name: the glyph button at $left shows $colours colours"
            ((colours <= 16)) || failed+=("$name: the glyph button at $left shows $colours colours")
        done
    fi

    choose s p # polygons
    local zoom scale steps x y got want drawn far_x far_y
    for zoom in 0 +1 -1; do
        case $zoom in
        0) scale=1 steps= ;;
        +1) scale=2 steps="b b" ;;
        -1) scale=0.5 steps="n s s" ;;
        esac
        for key in $steps; do choose v "$key"; done
        # Across the edge of picture pixel 30 (view 15 to 60), far corners below right.
        x=$(awk -v o="$ox" -v r="$ratio" -v s="$scale" 'BEGIN {print int(o + 30 * s * r) - 6}')
        y=$(awk -v o="$oy" -v r="$ratio" -v s="$scale" 'BEGIN {print int(o + 30 * s * r) - 6}')
        far_x=$(awk -v o="$ox" -v r="$ratio" -v s="$scale" 'BEGIN {print int(o + 150 * s * r)}')
        far_y=$(awk -v o="$oy" -v r="$ratio" -v s="$scale" 'BEGIN {print int(o + 120 * s * r)}')
        shot_polygon=
        [[ $name == "QT_SCALE_FACTOR=2" && $zoom == 0 && -n ${ZONEFOLD_SHOTS:-} ]] &&
            shot_polygon=scaled-200-polygon
        got=$(run_of_clicks "$x" "$y" "$far_x" "$far_y")
        want=$(scaled expect "$ratio" "$scale" "$ox" "$oy" $(points_of_run "$x" "$y"))
        echo "$name zoom $zoom: device $x,$y on: $got"
        [[ $got == "$want" ]] || failed+=("$name zoom $zoom: clicks gave $got, not $want")
        if [[ $zoom == 0 ]]; then
            drawn=$(scaled drawn "$work/zoom0.png" $(points_of_run "$x" "$y"))
            [[ $got == "$drawn" ]] || failed+=("$name zoom 0: clicks gave $got, drawn under them $drawn")
        fi
    done

    # A rectangle's band from an odd device pixel: inverted from that pixel on.
    choose v n
    choose s r
    x=$(awk -v o="$ox" -v r="$ratio" 'BEGIN {print int(o + 50 * r)}')
    y=$(awk -v o="$oy" -v r="$ratio" 'BEGIN {print int(o + 40 * r)}')
    ((x |= 1, y |= 1))
    xdotool mousemove $((cx + x + 80)) $((cy + y + 70))
    shoot before
    click_at "$x" "$y"
    xdotool mousemove $((cx + x + 61)) $((cy + y + 43))
    local band want_band=
    want_band="$x $y $((x + 60)) $((y + 42))"
    # Polled until it shows, for up to 10 s (each look takes a while).
    local deadline=$((SECONDS + 10))
    until shoot band && band=$(scaled inverted "$work/before.png" "$work/band.png") &&
        [[ $band == "$want_band" ]] || ((SECONDS > deadline)); do
        sleep 0.2
    done
    echo "$name: band from device $x,$y to $((x + 61)),$((y + 43)) inverts $band"
    [[ $band == "$want_band" ]] || failed+=("$name: the band inverts $band, not $want_band")
    click_at $((x + 61)) $((y + 43)) 3 # cancelled
    quit
}

export QT_SCALE_FACTOR=2
check_scale "QT_SCALE_FACTOR=2" 2
export QT_SCALE_FACTOR=1.5
check_scale "QT_SCALE_FACTOR=1.5" 1.5
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
echo "Xft.dpi: 144" | xrdb -merge
check_scale "Xft.dpi 144" 1.5
xrdb -remove

((${#failed[@]} == 0)) || fail "$(printf '%s; ' "${failed[@]}")"
echo "PASS"
