#!/usr/bin/env bash
# The real program under a window manager: it starts with one window titled
# "Zonefold", ends with status 0 soon after the window manager asks it to close,
# and leaves its settings beside the executable. Started on a missing picture it
# shows one error box and goes on. After --, a picture whose name begins with a
# dash opens.
#   test_startup.sh <path-to-zonefold>   (run inside X by run-in-x.sh)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
binary=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of its own, since the program writes Zonefold.ini beside itself.
cp "$binary" "$work/zonefold"
cp "$(dirname "$binary")/zonefold-decoder" "$work/zonefold-decoder"

# Window ids whose title is exactly $1, one a line.
titled_exactly() { windows_titled "^$1\$"; }

wait_for_count() { # title count seconds
    local deadline=$((SECONDS + $3))
    while ((SECONDS < deadline)); do
        [ "$(titled_exactly "$1" | wc -l)" -eq "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits for process $1 to end within $2 seconds; its status is in $status.
wait_for_exit() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        if ((SECONDS >= deadline)); then
            kill "$1" 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    wait "$1"
    status=$?
    return 0
}

client_size() { # window id -> "width height"
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'
}

# Polls a command until it succeeds, for up to $1 seconds.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
is_active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }

# --- Start and close through the window manager -----------------------------
(cd "$work" && exec ./zonefold) &
pid=$!
wait_for_count Zonefold 1 60 || fail "no window titled Zonefold"
main=$(titled_exactly Zonefold)
read -r width height < <(client_size "$main")
[ "$width" -eq 294 ] || fail "main window is $width wide, not 294"
# 251 below the menu bar, whose height belongs to the style.
((height > 251 && height < 251 + 60)) || fail "main window is $height high"
[ -z "$(titled_exactly 'タグリスト')" ] || fail "the tag list window shows at start"

wmctrl -F -c Zonefold || fail "wmctrl could not ask the window to close"
wait_for_exit "$pid" 60 || fail "still running a minute after the close request"
[ "$status" -eq 0 ] || fail "exit status $status"
[ -f "$work/Zonefold.ini" ] || fail "no Zonefold.ini beside the program"
grep -q '^\[MainWindow\]' "$work/Zonefold.ini" || fail "Zonefold.ini lacks [MainWindow]"

# --- A missing picture on the command line: one error box, then on ----------
rm -f "$work/Zonefold.ini"
(cd "$work" && exec ./zonefold "$work/missing.png") &
pid=$!
# The error box bears the application title too; it comes up while the main
# window is being shown, and the main window follows once it is answered.
box=""
deadline=$((SECONDS + 60))
while [ -z "$box" ] && ((SECONDS < deadline)); do
    for id in $(titled_exactly Zonefold); do
        read -r w _ < <(client_size "$id")
        [ "$w" -ne 294 ] && box=$id
    done
    sleep 0.1
done
[ -n "$box" ] || fail "no error box"
xdotool windowactivate "$box" 2>/dev/null
wait_until 30 is_active "$box" || fail "the error box could not be activated"
xdotool key --clearmodifiers Return
# One window titled Zonefold, and not the box.
box_replaced() {
    local ids
    ids=$(titled_exactly Zonefold)
    [[ -n $ids && $(wc -l <<<"$ids") -eq 1 && $ids != "$box" ]]
}
wait_until 30 box_replaced || fail "the error box did not go away, or no main window"
# Once the main window is active the program waits for the user: a second error
# box would have taken its place.
main=$(titled_exactly Zonefold)
wait_until 30 is_active "$main" || fail "the main window is not active: a second error box?"
[ "$(titled_exactly Zonefold | wc -l)" -eq 1 ] || fail "a second error box appeared"
read -r width _ < <(client_size "$(titled_exactly Zonefold)")
[ "$width" -eq 294 ] || fail "the window left is not the empty main window"

wmctrl -F -c Zonefold || fail "wmctrl could not ask the window to close"
wait_for_exit "$pid" 60 || fail "still running a minute after the close request"
[ "$status" -eq 0 ] || fail "exit status $status after the error box"

# --- A picture named like an option, after -- -------------------------------
convert -size 64x48 xc:red "$work/-odd.png"
(cd "$work" && exec ./zonefold -- -odd.png) &
pid=$!
wait_for_count 'Map Name' 1 15 || fail "no map name dialog: -odd.png did not open"
xdotool windowactivate --sync "$(titled_exactly 'Map Name')" key --clearmodifiers Return
wait_for_count '-odd.png - Zonefold' 1 10 || fail "the caption does not name -odd.png"
wmctrl -i -c "$(titled_exactly '-odd.png - Zonefold')" || fail "wmctrl could not ask the window to close"
wait_for_exit "$pid" 5 || fail "still running 5 s after the close request"
[ "$status" -eq 0 ] || fail "exit status $status after -odd.png"

echo "PASS"
