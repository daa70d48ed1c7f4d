#!/usr/bin/env bash
# A picture that takes long to decode, in the real program under a window manager.
# The progress window comes up with the file's name, centred over the main window;
# the main window repaints what another window uncovers meanwhile; Esc ends the
# load at once and leaves caption and markup as they were, with no error box.
# Named on the command line, the progress window is the first window on the screen.
#   test_loading.sh <path-to-zonefold>   (run through run-in-x.sh)
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$1"

progress_window() { window_named ' を読み込み中$'; }
decoder_running() { pgrep -P "$pid" -f zonefold-decoder >/dev/null; }
# The program's windows the window manager has on the screen (dialogs, error boxes).
program_windows() { wmctrl -lp | awk -v p="$pid" '$3 == p' | wc -l; }
clip() { xclip -selection clipboard -o 2>/dev/null || true; }
now_ms() { date +%s%3N; }

# A picture whose decoder never finishes (it is stopped by the time bound).
slow=$work/slow.wmf
cp "$(dirname "$0")/../fixtures/hostile/dib_header_32.wmf" "$slow"
grid=$work/grid.png
convert -size 600x400 pattern:checkerboard -fill red -draw 'rectangle 0,0 120,80' "$grid"

# The middle of frame $1 ("left top width height") against that of frame $2.
centred_over() {
    local l1 t1 w1 h1 l2 t2 w2 h2
    read -r l1 t1 w1 h1 <<<"$1"
    read -r l2 t2 w2 h2 <<<"$2"
    local dx=$(((2 * l1 + w1) - (2 * l2 + w2))) dy=$(((2 * t1 + h1) - (2 * t2 + h2)))
    ((dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3))
}

# The screen's pixels in the rectangle "left top width height", as a digest.
pixels() {
    local l t w h
    read -r l t w h <<<"$1"
    import -window root -crop "${w}x${h}+${l}+${t}" -depth 8 rgb:- 2>/dev/null | md5sum
}

# --- From the open dialog, over a picture already open ---------------------------
start "$grid"
answer_map_dialog
main=$(main_window)
read -r mx my _ _ < <(settled_frame_of "$main")
read -r l _ t _ < <(extents_of "$main")
read -r _ client_h < <(client_size "$main")
# The top-left corner of the view (below the menu bar and the 32-pixel strip), well
# away from a window centred over the main one.
view_top=$((client_h - 400))
corner="$((mx + l + 4)) $((my + t + view_top + 4)) 100 60"
activate_window "$main" || fail "the main window could not be activated"
xdotool key ctrl+c
within 10 eval '[[ $(clip) == *"<map name=\"grid\">"* ]]' || fail "the markup was not copied before the load"
markup=$(clip)
painted=$(pixels "$corner")

choose f o # File > Open
open_dialog() { top_windows | grep -vx "$main" | head -n 1; }
within 10 has open_dialog || fail "File > Open showed no dialog"
activate_window "$(open_dialog)" || fail "the open dialog is not active"
xdotool type --delay 30 "$slow"
xdotool key Return
within 20 has progress_window || fail "no progress window for a slow picture"
progress=$(progress_window)
[[ $(xdotool getwindowname "$progress") == "slow.wmf を読み込み中" ]] ||
    fail "the progress window does not name the file: $(xdotool getwindowname "$progress")"
frame=$(settled_frame_of "$progress")
centred_over "$frame" "$(frame_of "$main")" ||
    fail "the progress window ($frame) is not centred over the main window ($(frame_of "$main"))"
screenshot loading-progress

# Another window covers the main window and goes again: the main window repaints.
xmessage -geometry "700x500+$mx+$my" -bg black -fg black covering &
cover=$!
covered() { [[ $(pixels "$corner") != "$painted" ]]; }
within 20 covered || fail "the covering window did not cover the main window"
kill "$cover"
wait "$cover" 2>/dev/null
repainted() { [[ $(pixels "$corner") == "$painted" ]]; }
within 10 repainted || { screenshot loading-not-repainted; fail "the main window did not repaint during the load"; }
screenshot loading-repainted
decoder_running || fail "the load ended before it was cancelled"

# Esc ends it: the window goes, the decoder with it, and nothing has changed.
activate_window "$progress" || fail "the progress window could not be activated"
started=$(now_ms)
xdotool key Escape
gone() { ! has progress_window && ! decoder_running; }
within 10 gone || fail "Esc did not end the load"
echo "Esc ended the load in $(($(now_ms) - started)) ms"
[[ $(xdotool getwindowname "$(main_window)") == "grid.png - Zonefold" ]] || fail "the caption changed"
(($(program_windows) == 1)) || fail "a window besides the main window is shown (an error box?)"
activate_window "$main" || fail "the main window could not be activated after the load"
printf 'cleared' | xclip -selection clipboard -i >/dev/null 2>&1
xdotool key ctrl+c
within 10 eval '[[ $(clip) != cleared ]]' || fail "nothing was copied after the load"
[[ $(clip) == "$markup" ]] || fail "the markup changed: $(clip)"
quit

# --- Named on the command line ----------------------------------------------------
start "$slow"
within 20 has progress_window || fail "no progress window for a slow picture on the command line"
has main_window && fail "the main window was shown before the progress window"
frame=$(settled_frame_of "$(progress_window)")
read -r sw sh < <(screen_size)
centred_over "$frame" "0 0 $sw $sh" || fail "the progress window ($frame) is not centred on the screen"
screenshot loading-command-line
activate_window "$(progress_window)" || fail "the progress window could not be activated"
xdotool key Escape
within 10 gone || fail "Esc did not end the load from the command line"
within 20 has main_window || fail "no main window after the cancelled load"
[[ $(xdotool getwindowname "$(main_window)") == "Zonefold" ]] || fail "the caption is not Zonefold"
(($(program_windows) == 1)) || fail "a window besides the main window is shown (an error box?)"
quit

echo "PASS"
