#!/usr/bin/env bash
# The link dialog driven with the real keyboard and mouse under a window manager:
# the offered "*.html" is selected on the first showing (typing replaces it), one
# Enter closes the dialog also when the frame target holds a list item typed or
# picked with the keyboard on a later showing, and both labels show the underline
# of their accelerator letter.
#   test_linkdialog.sh <path-to-zonefold>   (run through run-in-x.sh)
# With ZONEFOLD_SHOT_DIR set, the screenshot of the dialog is kept there.
set -euo pipefail

# A copy of the program in $work, its process in $pid, fail and within.
source "$(dirname "$0")/lib.sh" "$1"

window_titled() { window_named "^$1\$"; }
has_window() { [[ -n $(window_titled "$1") ]]; }
no_window() { [[ -z $(window_titled "$1") ]]; }
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

# Keys go through the X server (XTEST) to the active window: a key sent to a window
# that closes on its press would leave the key held down, repeating.
activate() {
    xdotool windowactivate "$1" 2>/dev/null || true
    within 30 active_is "$1"
}

failed=()

convert -size 200x150 xc:'#3366cc' "$work/photo.png"
(cd "$work" && exec ./zonefold "$work/photo.png") &
pid=$!

# The map name dialog, as offered (a key that comes before it is ready is lost).
within 60 has_window 'Map Name' || fail "no map name dialog"
for _ in 1 2 3 4 5; do
    map=$(window_titled 'Map Name')
    [[ -z $map ]] && break
    activate "$map" || continue
    xdotool key Return
    within 20 no_window 'Map Name' && break
done
no_window 'Map Name' || fail "the map name dialog did not close"
within 30 has_window 'photo.png - Zonefold' || fail "no main window"
main=$(window_titled 'photo.png - Zonefold')

# Where the picture lies in the main window: the only area of its colour.
picture_at() {
    import -window "$main" -depth 8 "$work/main.png" 2>/dev/null &&
        convert "$work/main.png" -fill black +opaque '#3366cc' -trim info:- 2>/dev/null |
        awk '{ split($4, g, "+"); print g[2], g[3] }'
}
# Once painted.
within 30 eval 'read -r px py < <(picture_at)' || fail "the picture is not on screen"
echo "picture at $px,$py in the main window"

# Draws a rectangle from picture point $1,$2 to $3,$4 and waits for the link dialog.
dialog=
draw_rect() {
    activate "$main" || fail "the main window could not be activated"
    xdotool mousemove --window "$main" $((px + $1)) $((py + $2)) click 1
    sleep 0.3
    xdotool mousemove --window "$main" $((px + $3)) $((py + $4)) click 1
    within 30 has_window 'タグ設定' || fail "no link dialog after drawing a rectangle"
    dialog=$(window_titled 'タグ設定')
    # Keys typed from here on come after the focus: in the order they are typed.
    activate "$dialog" || fail "the link dialog is not active"
}

# Presses Enter once; the dialog must close. If it does not, the fault is recorded
# and Enter pressed again to go on.
enter_closes() { # what
    xdotool key Return
    if ! within 20 no_window 'タグ設定'; then
        failed+=("one Enter did not close the dialog: $1")
        xdotool key Return
        within 20 no_window 'タグ設定' || fail "the dialog did not close at all: $1"
    fi
}

# The longest run of dark pixels in one row of a screenshot: x y width.
dark_run() {
    convert "$work/dialog.png" -crop "$3x1+$1+$2" +repage -depth 8 txt:- |
        awk -F'[(),]+' 'NR > 1 { if ($3 + $4 + $5 < 300) { run++; if (run > best) best = run } else run = 0 }
                        END { print best + 0 }'
}

# --- First showing: the dialog as it opens, once in its place and drawn.
draw_rect 20 20 60 60
opened_frame_of "$dialog" >/dev/null || fail "the link dialog did not open centred"
xwininfo -id "$dialog" >"$work/info"
dx=$(awk '/Absolute upper-left X/ {print $NF}' "$work/info")
dy=$(awk '/Absolute upper-left Y/ {print $NF}' "$work/info")
# Each label is 15 pixels high; its underline lies on its last row, under the
# accelerator's first letter (h, t): the longest dark runs there, in $runs.
runs=(0 0)
underlined() {
    import -window root -depth 8 -crop "229x133+$dx+$dy" +repage "$work/dialog.png" 2>/dev/null ||
        return 1
    runs=("$(dark_run 0 $((8 + 14)) 98)" "$(dark_run 0 $((56 + 14)) 142)")
    ((runs[0] >= 4 && runs[1] >= 4))
}
within 30 underlined || true
[[ -n ${ZONEFOLD_SHOT_DIR:-} ]] && cp "$work/dialog.png" "$ZONEFOLD_SHOT_DIR/linkdialog.png"
for i in 0 1; do
    name=Label$((i + 1))
    echo "$name: underline of ${runs[$i]} pixels on its last row"
    ((runs[i] >= 4)) || failed+=("$name: no accelerator underline on its last row")
done

# Typing replaces the offered "*.html"; then the frame target by Alt+T.
xdotool type --delay 40 index.html
xdotool key alt+t
xdotool type --delay 40 _blank
enter_closes "first showing, _blank typed"

# --- Second showing: the target field has the focus and holds "_blank".
draw_rect 80 20 120 60
enter_closes "second showing, _blank kept"

# --- Third showing: a list item picked with the arrow key (_blank -> _self).
draw_rect 20 80 60 120
xdotool key alt+t Down
enter_closes "third showing, _self picked with Down"

# --- Fourth showing: _self kept.
draw_rect 80 80 120 120
enter_closes "fourth showing, _self kept"

# --- The markup of the four areas, from the whole document on the clipboard.
activate "$main" || fail "the main window could not be activated"
xdotool key ctrl+c
copied() { xclip -selection clipboard -o 2>/dev/null | grep -q '</map>'; }
within 30 copied || fail "Ctrl+C put no markup on the clipboard"
xclip -selection clipboard -o >"$work/markup" 2>/dev/null || true
tr -d '\r' <"$work/markup" | grep '<area' >"$work/areas" || true
cat >"$work/expected" <<'EOF'
  <area shape="rect" coords="20,20 60,60" href="index.html" target="_blank">
  <area shape="rect" coords="80,20 120,60" href="index.html" target="_blank">
  <area shape="rect" coords="20,80 60,120" href="index.html" target="_self">
  <area shape="rect" coords="80,80 120,120" href="index.html" target="_self">
EOF
cmp -s "$work/expected" "$work/areas" || {
    echo "--- areas made:" >&2
    cat "$work/areas" >&2
    failed+=("the areas' markup")
}

((${#failed[@]} == 0)) || fail "$(printf '%s; ' "${failed[@]}")"
echo "PASS"
