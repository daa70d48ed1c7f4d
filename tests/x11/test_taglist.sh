#!/usr/bin/env bash
# The tag list under a window manager. Shown with the menu or with btnTag it comes
# up active, also after the user minimised it: then it comes back in its normal
# state over the main window, and btnTag is down exactly while it is on the screen.
# Its place and size go to the settings file as those of its frame, whether it is
# shown, hidden, or was never shown (then where it would open: centred, at its
# designed size), and come back so at the next start.
#   test_taglist.sh <path-to-zonefold>   (run through run-in-x.sh)
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$1"

read -r screen_w screen_h < <(screen_size)

saved_tag_frame() {
    awk -F' = ' '/^TLW(Left|Top|Width|Height) = / {printf "%s%s", sep, $2; sep=" "}' \
        "$work/Zonefold.ini" | tr -d '\r'
}

# The colour of the pixel at x of the tool strip's row 4 in the main window.
strip_pixel() {
    import -window "$(main_window)" -depth 8 png:- 2>/dev/null |
        convert - -crop "1x1+$1+$((menu_h + 4))" -format '%[pixel:p{0,0}]' info:
}
# btnTag (left 26) looks like btnRect (left 98, down from the start) and not like
# btnCircle (left 122, up): the pixel near the corner inside each button.
btn_tag_down() {
    local tag
    tag=$(strip_pixel 29)
    [[ $tag == "$(strip_pixel 101)" && $tag != "$(strip_pixel 125)" ]]
}
btn_tag_up() {
    local tag
    tag=$(strip_pixel 29)
    [[ $tag == "$(strip_pixel 125)" && $tag != "$(strip_pixel 101)" ]]
}
# Flat buttons change their look under the mouse: keep it away from the strip.
mouse_away() { xdotool mousemove $((screen_w - 5)) $((screen_h - 5)); }

click_btn_tag() {
    xdotool mousemove --window "$(main_window)" $((26 + 12)) $((menu_h + 2 + 12)) click 1
    mouse_away
}

expect_back() { # how
    local tag
    within 30 has tag_window || fail "$1: the tag list is not shown"
    tag=$(tag_window)
    within 30 is_normal "$tag" || fail "$1: the tag list is $(wm_state "$tag"), not back in its normal state"
    within 30 is_active "$tag" || fail "$1: the tag list is not active (active: $(active_window))"
    stacked_above "$(main_window)" "$tag" || fail "$1: the tag list lies under the main window"
    within 30 btn_tag_down || fail "$1: btnTag is not down"
}

mouse_away

# --- First run, no settings file ----------------------------------------------
start
within 60 has main_window || fail "the main window did not appear"
main=$(main_window)
within 30 framed "$main" || fail "the main window got no frame"
read -r _ client_h < <(client_size "$main")
menu_h=$((client_h - 251))
within 30 btn_tag_up || fail "btnTag is not up at the start"

choose t w # Tags > Show tag window
expect_back "shown with the menu"
tag=$(tag_window)
designed=$(opened_frame_of "$tag") || fail "the tag list did not open centred: $designed"
echo "tag list opens at $designed"

# Minimised by the user, it is off the screen: btnTag comes up; the menu brings it back.
xdotool windowminimize "$tag"
within 30 is_iconic "$tag" || fail "the tag list could not be minimised"
within 30 btn_tag_up || fail "btnTag stays down while the tag list is minimised"
choose t w
expect_back "minimised, then shown with the menu"
frame=$(frame_becomes "$tag" "$designed") || fail "the tag list moved while minimised, to $frame"

# And so does btnTag.
xdotool windowminimize "$tag"
within 30 is_iconic "$tag" || fail "the tag list could not be minimised a second time"
within 30 btn_tag_up || fail "btnTag stays down while the tag list is minimised"
click_btn_tag
expect_back "minimised, then shown with btnTag"

# btnTag hides it and shows it again, active.
click_btn_tag
within 30 eval '! has tag_window' || fail "btnTag did not hide the tag list"
within 30 btn_tag_up || fail "btnTag is not up after hiding the tag list"
click_btn_tag
expect_back "hidden, then shown with btnTag"

# Put with its client at 100,600, 600x200, then hidden: the frame goes to the file.
move_window "$tag" 100 600 600 200
placed=$(settled_frame_of "$tag")
echo "tag list placed at $placed"
choose t w # hidden
within 30 eval '! has tag_window' || fail "the menu did not hide the tag list"
quit
[[ $(saved_tag_frame) == "$placed" ]] ||
    fail "hidden tag list saved as $(saved_tag_frame), its frame was $placed"
grep -q '^TLWOpen' "$work/Zonefold.ini" && fail "TLWOpen written for a hidden tag list"

# --- Second run: it comes back hidden; shown, it stands where it was -----------
start
within 60 has main_window || fail "the main window did not appear at the second start"
choose t w
expect_back "shown at the second run"
frame=$(frame_becomes "$(tag_window)" "$placed") || fail "the tag list shows at $frame, saved at $placed"

# Moved again and left open: its frame goes to the file.
move_window "$(tag_window)" 300 200
placed=$(settled_frame_of "$(tag_window)")
quit
[[ $(saved_tag_frame) == "$placed" ]] ||
    fail "shown tag list saved as $(saved_tag_frame), its frame was $placed"

# --- A run that never shows it: where it would open, centred, designed size ----
rm -f "$work/Zonefold.ini"
start
within 60 has main_window || fail "the main window did not appear at the third start"
within 30 framed "$(main_window)" || fail "the main window got no frame"
quit
[[ $(saved_tag_frame) == "$designed" ]] ||
    fail "never-shown tag list saved as $(saved_tag_frame), not where it opens: $designed"
start
within 60 has main_window || fail "the main window did not appear at the fourth start"
choose t w
within 30 has tag_window || fail "the tag list did not show at the fourth start"
frame=$(frame_becomes "$(tag_window)" "$designed") ||
    fail "after a run that never showed it, the tag list opens at $frame, not $designed"
quit

echo "PASS"
