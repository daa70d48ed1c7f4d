# Helpers shared by the real-X test scripts (sourced, not run): start the program
# in a folder of its own, find its windows, read their frames as the window
# manager has them, and wait for things with deadlines. The deadlines are long, for
# slow and busy machines: a wait ends as soon as what it waits for is there.
#   source "$(dirname "$0")/lib.sh" "$binary"

binary=$1
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
work=$(mktemp -d)
pid=
watcher=

cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    [[ -n $watcher ]] && kill "$watcher" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
within 60 wm_ready || fail "no window manager"

# The program writes its settings beside its executable: run a copy in $work.
cp "$binary" "$work/zonefold"
cp "$(dirname "$binary")/zonefold-decoder" "$work/zonefold-decoder"

# Starts the program with the given arguments; a settings file in $work stays.
start() {
    (cd "$work" && exec ./zonefold "$@") &
    pid=$!
}

exited() { ! kill -0 "$pid" 2>/dev/null; }

# Ends the program through the main window's close box.
quit() {
    wmctrl -i -c "$(main_window)"
    within 60 exited || fail "the program did not end"
    wait "$pid" || fail "exit status $? at the end"
    pid=
}

# The visible top-level window of the program whose title matches $1.
window_named() { windows_titled "$1" "$pid" | head -n 1; }
# The program's top-level windows on the screen.
top_windows() { windows_titled '.' "$pid"; }
main_window() { window_named 'Zonefold$'; }
tag_window() { window_named '^タグリスト$'; }
map_dialog() { window_named '^Map Name$'; }
href_dialog() { window_named '^タグ設定$'; }
has() { [[ -n $("$1") ]]; }

framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

# "left right top bottom": the frame the window manager drew around the window.
extents_of() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

# "width height" of the client area.
client_size() {
    [[ -n $1 ]] || fail "client_size of no window" # xwininfo would wait for a click
    xwininfo -id "$1" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}'
}

# "left top width height" of a window's frame on the screen. xwininfo gives the
# client area's place; the window manager publishes the frame's extents around it.
frame_of() {
    local id=$1 info left right top bottom x y w h
    [[ -n $id ]] || fail "frame_of no window" # xwininfo would wait for a click
    read -r left right top bottom < <(extents_of "$id")
    info=$(xwininfo -id "$id")
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Waits until the window's frame stops moving (the same for half a second), then
# prints it. Where the frame to come is known, frame_becomes waits for it instead.
settled_frame_of() {
    local id=$1 last now same=0
    [[ -n $id ]] || fail "settled_frame_of no window"
    within 30 framed "$id" || fail "window $id got no frame"
    last=$(frame_of "$id")
    for _ in $(seq 40); do
        sleep 0.1
        now=$(frame_of "$id")
        if [[ $now == "$last" ]]; then
            ((++same >= 5)) && break
        else
            same=0
        fi
        last=$now
    done
    echo "$last"
}

# Waits up to $3 seconds (30 by default) until the frame of window $1 is $2 ("left
# top width height"), then prints it; on a timeout prints the frame it has and fails.
frame_becomes() {
    local id=$1 want=$2
    [[ -n $id ]] || fail "frame_becomes of no window"
    within "${3:-30}" eval '[[ $(frame_of "$id" 2>/dev/null) == "$want" ]]'
    local status=$?
    frame_of "$id"
    return $status
}

# "width height" of the screen.
screen_size() { xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}'; }

# Whether window $1's frame is centred on the screen: the program's windows open so.
is_centred() {
    local x y w h sw sh
    read -r x y w h < <(frame_of "$1" 2>/dev/null) || return 1
    read -r sw sh < <(screen_size)
    ((x == (sw - w) / 2 && y == (sh - h) / 2))
}

# Waits until window $1 has been put in its opening place (centred, once it has its
# frame), then prints its frame; fails when it is not put there in time.
opened_frame_of() {
    within 30 framed "$1" && within 30 is_centred "$1"
    local status=$?
    frame_of "$1"
    return $status
}

# Moves window $1's client area to $2,$3 (and, with $4 and $5, sizes it), as a
# window manager does on request, and waits until it is there.
move_window() {
    local id=$1 x=$2 y=$3 w=${4:-} h=${5:-}
    xdotool windowmove "$id" "$x" "$y"
    [[ -n $w ]] && xdotool windowsize "$id" "$w" "$h"
    client_at() {
        local info
        info=$(xwininfo -id "$id" 2>/dev/null) || return 1
        [[ $(awk '/Absolute upper-left X/ {print $NF}' <<<"$info") == "$x" &&
            $(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info") == "$y" ]] || return 1
        [[ -z $w || $(client_size "$id") == "$w $h" ]]
    }
    within 30 client_at || fail "window $id was not moved to $x,$y ${w:+(${w}x$h)}: frame $(frame_of "$id")"
}

# Watches properties $2... of window $1 ("root" for the root window) in the
# background: watched_changed then tells whether one of them has been set since
# (to any value, the same one too: the watcher reads a value only once told of the
# change, when it may have changed back already).
watch_property() {
    local window=$1
    shift
    watched=$work/watch.$((++watches))
    if [[ $window == root ]]; then
        xprop -spy -root "$@" >"$watched" 2>/dev/null &
    else
        xprop -spy -id "$window" "$@" >"$watched" 2>/dev/null &
    fi
    watcher=$!
    # The present values come first, one for each property.
    watched_values=$#
    within 30 eval '(($(values_watched) >= watched_values))' || fail "could not watch $* of $window"
}
# Each value the watcher prints begins with the property's name, at the line's start.
values_watched() { grep -c '^[^[:space:]]' "$watched"; }
watched_changed() { (($(values_watched) > watched_values)); }
stop_watching() {
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    watcher=
}
watches=0

# The WM_STATE of a window: Normal, Iconic, or nothing once withdrawn.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $NF}'; }
is_iconic() { [[ $(wm_state "$1") == Iconic ]]; }
is_normal() { [[ $(wm_state "$1") == Normal ]]; }

active_window() { xdotool getactivewindow 2>/dev/null; }
is_active() { [[ $(active_window) == "$1" ]]; }

# Asks the window manager to activate a window, as a click or the taskbar does,
# and waits (with a deadline, unlike xdotool's --sync) until it is active.
activate_window() {
    [[ -n $1 ]] || return 1
    # A request that comes while the window is being mapped again is lost: it is
    # made again every few seconds until the deadline.
    for _ in 1 2 3 4 5 6; do
        xdotool windowactivate "$1" 2>/dev/null
        within 5 is_active "$1" && return 0
    done
    return 1
}

# Whether window $2 lies above window $1 in the window manager's stacking order.
stacked_above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local below above i=0 w
    for w in $order; do
        ((w == $1)) && below=$i
        ((w == $2)) && above=$i
        ((++i))
    done
    [[ -n $below && -n $above ]] && ((above > below))
}

menu_open() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        # Of the program's windows only the menus bypass the window manager.
        xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }

# Chooses a menu entry of the main window with the keyboard, as a user does who
# first clicks the main window: Alt and the menu's letter, then the entry's letter
# once the menu is up; a letter that arrives before the menu is ready is lost, so
# it is typed again.
choose() {
    local window
    # At start-up the main window may be on the screen, placed, and mapped again.
    within 30 has main_window || fail "no main window to choose a menu entry in"
    window=$(main_window)
    activate_window "$window" ||
        fail "the main window could not be activated (main $window, active: $(active_window); $(xprop -id "$window" _NET_WM_STATE WM_STATE 2>&1 | tr '\n' ' '))"
    for _ in 1 2 3; do
        menu_open || xdotool key "alt+$1"
        within 30 menu_open || fail "Alt+$1 opened no menu"
        sleep 0.3 # spares a retry, no more: a letter lost is typed again
        xdotool key "$2" 2>/dev/null || true
        within 10 menu_closed && return 0
    done
    fail "the entry $2 of the menu Alt+$1 was not chosen"
}

# Answers the map-name dialog that opening a picture brings up.
answer_map_dialog() {
    within 60 has map_dialog || fail "no map-name dialog"
    local dialog
    dialog=$(map_dialog)
    within 30 framed "$dialog" || fail "the map-name dialog got no frame"
    activate_window "$dialog" || fail "the map-name dialog is not active"
    xdotool key Return
    within 30 eval '! has map_dialog' || fail "the map-name dialog did not close"
    within 60 has main_window || fail "no main window after the map-name dialog"
}

# A plain picture of the given size ("300x10"), made with ImageMagick.
picture() {
    local file="$work/p$1.png"
    [[ -f $file ]] || convert -size "$1" xc:skyblue "$file"
    echo "$file"
}

# Saves a screenshot of the whole screen beside the test's log, for a look.
screenshot() {
    local dir=${ZONEFOLD_SHOTS:-${TMPDIR:-/tmp}}
    import -window root -depth 8 "$dir/$1.png" 2>/dev/null && echo "screenshot: $dir/$1.png"
}
