#!/usr/bin/env bash
# The tag list's text on the real X clipboard: every way the user takes a selection
# out of it (Ctrl+C, Ctrl+Insert, the context menu's Copy and Cut, Ctrl+X,
# Shift+Delete, and selecting, for the middle button) gives the document's CR LF
# line breaks.
#   test_clipboard.sh <path-to-zonefold>   (run through run-in-x.sh)
set -euo pipefail

# A copy of the program in $work, its process in $pid, fail and within.
source "$(dirname "$0")/lib.sh" "$1"
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)

window_titled() { window_named "^$1\$"; }
has_window() { [[ -n $(window_titled "$1") ]]; }
active_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

# The clipboard's text (or the primary selection's, with "primary").
clip() { xclip -selection "${1:-clipboard}" -o 2>/dev/null || true; }
clip_changed() {
    local text
    text=$(clip "${1:-clipboard}")
    [[ -n $text && $text != before ]]
}
put_before() {
    # xclip stays to serve the text: it must not hold the script's output open.
    printf before | xclip -selection clipboard -i >/dev/null 2>&1
    printf before | xclip -selection primary -i >/dev/null 2>&1
    within 30 eval '[[ $(clip) == before && $(clip primary) == before ]]' ||
        fail "xclip did not take the selections"
}

# The whole document, with CR LF after each line; a route that gives anything else
# is recorded in $failed.
failed=
check_document() { # route file
    local route=$1 file=$2
    local lines crlf
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file" || true)
    if ((lines == 3 && crlf == 3)) && grep -q '^<map name="halves">'$'\r''$' "$file"; then
        echo "$route: CR LF"
    else
        echo "$route: $lines line breaks, $crlf of them CR LF:" >&2
        od -c "$file" >&2
        failed+=" $route"
    fi
}

cp "$fixtures/halves.gif" "$work/"
printf '%s\r\n' '[MainWindow]' 'Left = 40' 'Top = 40' '[TagListWindow]' 'TLWLeft = 400' \
    'TLWTop = 300' 'TLWWidth = 560' 'TLWHeight = 160' 'TLWOpen = true' >"$work/Zonefold.ini"
(cd "$work" && exec ./zonefold "$work/halves.gif") &
pid=$!

within 60 has_window 'Map Name' || fail "no map name dialog"
# Keys go through the X server (XTEST) to the active window: a key sent to a window
# that closes on its press would leave the key held down, repeating. A key that
# arrives before the dialog is ready is lost, so it is pressed again.
no_map_dialog() { ! has_window 'Map Name'; }
for _ in 1 2 3 4 5; do
    map=$(window_titled 'Map Name')
    [[ -z $map ]] && break
    xdotool windowactivate "$map" 2>/dev/null || true
    within 30 active_is "$map" || continue
    xdotool key Return
    within 20 no_map_dialog && break
done
no_map_dialog || fail "the map name dialog did not close"
within 30 has_window 'タグリスト' || fail "the tag list did not open"
tag=$(window_titled 'タグリスト')

# Into the tag list's text, everything selected: the text becomes the primary
# selection (put_before comes first).
select_all() {
    xdotool windowactivate "$tag" 2>/dev/null || true
    within 30 active_is "$tag" || fail "the tag list could not be activated"
    xdotool mousemove --window "$tag" 100 40 click 1
    xdotool key ctrl+a
    within 30 clip_changed primary || fail "Ctrl+A selected nothing"
}

# Chooses the entry with letter $1 in the context menu; a letter that comes before
# the menu takes keys is lost (the menu stays open), and is typed again.
choose_in_context_menu() {
    xdotool mousemove --window "$tag" 100 40 click 3
    within 30 menu_open || fail "no context menu"
    for _ in 1 2 3; do
        xdotool key "$1"
        within 10 menu_closed && return 0
    done
    fail "the context menu's entry $1 was not chosen"
}

for route in selection ctrl+c ctrl+Insert menu:c ctrl+x shift+Delete menu:t; do
    put_before
    select_all
    case $route in
    selection)
        clip primary >"$work/out"
        check_document "selecting (primary)" "$work/out"
        continue
        ;;
    menu:*)
        choose_in_context_menu "${route#menu:}"
        ;;
    *)
        xdotool key "$route"
        ;;
    esac
    within 30 clip_changed || fail "$route put nothing on the clipboard"
    clip >"$work/out"
    check_document "$route" "$work/out"
    case $route in
    ctrl+x | shift+Delete | menu:t)
        xdotool key ctrl+z # the cut text back for the next route
        ;;
    esac
done

[[ -z $failed ]] || fail "not CR LF from:$failed"
echo "PASS"
