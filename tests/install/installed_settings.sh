#!/usr/bin/env bash
# The installed program, run by an ordinary user (nobody, when the test runs as
# root), opens a picture through its installed decoder, writes Zonefold.ini into
# the user's configuration folder at close (making ~/.config for the user alone
# where there is none), nothing beside the executable, and finds it at the next
# start, also when XDG_CONFIG_HOME is a relative path, which is ignored.
#   installed_settings.sh <installed zonefold>   (run through run-in-x.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
binary=$1

home=$(mktemp -d)
trap 'rm -rf "$home"; [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null || true' EXIT
chmod 755 "$home"
mkdir -m 700 "$home/runtime"
auth=$home/xauthority
cp "${XAUTHORITY:-$HOME/.Xauthority}" "$auth" 2>/dev/null || : >"$auth"
chmod 644 "$auth"
user_env=(env -i PATH=/usr/bin:/bin HOME="$home"
    XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" XAUTHORITY="$auth" QT_QPA_PLATFORM=xcb
    LANG=C.UTF-8)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$home" "$home/runtime"
    as_user=(runuser -u nobody --)
fi

# Starts the program in $home with the given variables before the arguments.
start() {
    local variables=()
    while [[ ${1:-} == *=* ]]; do
        variables+=("$1")
        shift
    done
    (cd "$home" && exec "${as_user[@]}" "${user_env[@]}" "${variables[@]}" "$binary" "$@") &
    pid=$!
}
main_window() { windows_titled 'Zonefold$' | head -n 1; }
map_dialog() { windows_titled '^Map Name$' | head -n 1; }
has_map_dialog() { [[ -n $(map_dialog) ]]; }
captioned() { [[ -n $(windows_titled "^$1\$") ]]; }
has_main_window() { [[ -n $(main_window) ]]; }
framed() { xprop -id "$(main_window)" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
gone() { ! kill -0 "$pid" 2>/dev/null; }
frame_left_top() {
    local id left top
    id=$(main_window)
    read -r left _ top _ < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    xwininfo -id "$id" | awk -v l="$left" -v t="$top" '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        END {print x - l, y - t}'
}

# --- First run: no settings anywhere, a picture on the command line -----------
convert -size 64x48 xc:red "$home/picture.png"
chmod 644 "$home/picture.png"
start "$home/picture.png"
within 60 has_map_dialog || fail "no map name dialog: the picture did not open"
# Focused, then the key (sent to a window that closes on it, a key stays held).
dialog=$(map_dialog)
xdotool windowactivate "$dialog" 2>/dev/null || true
within 30 eval '[[ $(xdotool getactivewindow 2>/dev/null) == "$dialog" ]]' ||
    fail "the map name dialog could not be activated"
xdotool key Return
within 30 captioned 'picture.png - Zonefold' || fail "the caption does not name the picture"
within 60 has_main_window || fail "no main window"
within 30 framed || fail "the window manager gave no frame"
xprop -id "$(main_window)" WM_CLASS | grep -qF ', "zonefold"' ||
    fail "window class is $(xprop -id "$(main_window)" WM_CLASS)"
# Moved as the window manager moves a window on request: its client to 130,90.
moved() {
    local info
    info=$(xwininfo -id "$(main_window)") &&
        [[ $(awk '/Absolute upper-left X/ {print $NF} /Absolute upper-left Y/ {print $NF}' <<<"$info" |
            tr '\n' ' ') == "130 90 " ]]
}
xdotool windowmove "$(main_window)" 130 90
within 30 moved || fail "the window did not move"
read -r left top < <(frame_left_top)
wmctrl -F -c 'picture.png - Zonefold'
within 60 gone || fail "still running after the close request"
wait "$pid" || fail "exit status $?"
pid=

ini=$home/.config/zonefold/Zonefold.ini
[ -f "$ini" ] || fail "no $ini after the close"
for folder in "$home/.config" "$home/.config/zonefold"; do
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder"), not 700"
done
[ ! -e "$(dirname "$binary")/Zonefold.ini" ] || fail "settings written beside the installed program"
if [ "$(id -u)" -eq 0 ]; then
    [ "$(stat -c %U "$ini")" = nobody ] || fail "settings file owned by $(stat -c %U "$ini")"
fi
grep -qx $'Left = '"$left"$'\r' "$ini" || fail "Left is not $left: $(cat "$ini")"
grep -qx $'Top = '"$top"$'\r' "$ini" || fail "Top is not $top: $(cat "$ini")"

# --- Second run: back where it was, a relative XDG_CONFIG_HOME ignored -----------
start XDG_CONFIG_HOME=relative/cfg
within 60 has_main_window || fail "no main window on the second run"
within 30 framed || fail "no frame on the second run"
at_saved_place() { [[ $(frame_left_top) == "$left $top" ]]; }
within 30 at_saved_place || fail "second run at $(frame_left_top | tr ' ' ,), not $left,$top"
wmctrl -F -c Zonefold
within 60 gone || fail "second run still running after the close request"
wait "$pid" || true
pid=
[ ! -e "$home/relative" ] || fail "settings written under the relative XDG_CONFIG_HOME"
echo "installed program keeps its settings in $ini"
