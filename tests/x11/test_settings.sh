#!/usr/bin/env bash
# The settings file with the real program under a window manager, where a window's
# frame and its client area differ: what one run writes at its close puts the
# windows, the shape tool and the letter case back at the next start. Then the
# writer in unusual places: a program folder that takes no new file (run as a
# user without rights there), and a settings file that links to a FIFO or a device.
#   test_settings.sh <path-to-zonefold>   (run through run-in-x.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"

scratch=$(mktemp -d) # beside the program folder: files the test keeps for itself
chmod 755 "$scratch"

# The program folder may have lost its write permission by the end.
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    chmod u+w "$work" 2>/dev/null || true
    rm -rf "$work" "$scratch"
}

# Runs the program as a user without rights over the program folder: as root, the
# user "nobody" (with a copy of the X cookie); otherwise the test's own user, for
# whom the folder's write permission is taken away.
xauth_copy=$scratch/xauth
[[ -n ${XAUTHORITY:-} && -r $XAUTHORITY ]] && cat "$XAUTHORITY" >"$xauth_copy"
chmod 644 "$xauth_copy" 2>/dev/null || true
start_unprivileged() {
    if ((EUID == 0)); then
        (cd "$work" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env XAUTHORITY="$xauth_copy" ./zonefold) &
    else
        (cd "$work" && exec ./zonefold) &
    fi
    pid=$!
}

# Waits for the program to end; its exit status goes to $status.
wait_for_exit() {
    within 60 exited || fail "the program did not end after $1"
    status=0
    wait "$pid" || status=$?
    pid=
}

settings_text() { # left top shape letter tagLeft tagTop tagWidth tagHeight
    printf '[MainWindow]\r\n\r\nLeft = %d\r\nTop = %d\r\nShape = %s\r\nLetter = %s\r\n\r\n' "$1" "$2" "$3" "$4"
    printf '[TagListWindow]\r\n\r\nTLWLeft = %d\r\nTLWTop = %d\r\nTLWWidth = %d\r\nTLWHeight = %d\r\nTLWOpen = true\r\n' \
        "$5" "$6" "$7" "$8"
}

# --- First run: no settings file. Show the tag list window, move and size both
# windows, pick the polygon tool and capital letters, close by the close box.
start
within 60 has main_window || fail "the main window did not appear"
main=$(main_window)
within 30 framed "$main" || fail "the main window got no frame"
choose t w # Tags > Show tag window
within 30 has tag_window || fail "Tags > Show tag window did not show it"
tag=$(tag_window)
within 30 framed "$tag" || fail "the tag window got no frame"

# Moved as a window manager moves a window on request; negative places are those
# of a monitor left of the primary one.
move_window "$main" -20 130
move_window "$tag" 410 520 480 140
main_frame=$(frame_of "$main")
tag_frame=$(frame_of "$tag")
read -r main_x main_y _ _ <<<"$main_frame"
read -r tag_x tag_y tag_w tag_h <<<"$tag_frame"
echo "first run: main frame at $main_x,$main_y; tag frame at $tag_x,$tag_y size ${tag_w}x$tag_h"
((main_x < 0)) || fail "the main window could not be put at a negative x ($main_x)"
((tag_w > 480 && tag_h > 140)) || fail "the tag window's frame is not measured ($tag_w x $tag_h)"

choose s p # Shape > Polygon
choose t s # Tags > small letters off
wmctrl -i -c "$main" # the close box, through the window manager
wait_for_exit "a close by the window manager"
((status == 0)) || fail "exit status $status after the first run"

settings_text "$main_x" "$main_y" poly Capital "$tag_x" "$tag_y" "$tag_w" "$tag_h" >"$work/expected.ini"
cmp "$work/expected.ini" "$work/Zonefold.ini" || {
    echo "--- expected" >&2; cat -A "$work/expected.ini" >&2
    echo "--- written" >&2; cat -A "$work/Zonefold.ini" >&2
    fail "the first run's settings file"
}

# --- Second run: the windows come back where they were, the tool and the letter
# case are in force (the file written at its close says so), quit by File > End.
start
within 60 has main_window || fail "the main window did not appear at the second start"
within 30 has tag_window || fail "the tag window did not open at the second start"
main=$(main_window)
tag=$(tag_window)
within 30 framed "$main" || fail "the main window got no frame at the second start"
read -r _ _ w h < <(frame_of "$main")
frame=$(frame_becomes "$main" "$main_x $main_y $w $h") ||
    fail "main window frame $frame after the restart, not at $main_x,$main_y"
frame=$(frame_becomes "$tag" "$tag_x $tag_y $tag_w $tag_h") ||
    fail "tag window frame $frame after the restart, not $tag_x $tag_y $tag_w $tag_h"

choose f x # File > End
wait_for_exit "File > End"
((status == 0)) || fail "exit status $status after the second run"
cmp "$work/expected.ini" "$work/Zonefold.ini" || {
    cat -A "$work/Zonefold.ini" >&2
    fail "the second run did not restore what the first one kept"
}

# --- Third run: the program folder takes no new file, but the settings file in it
# may be written: the close writes it in place, says nothing, and the program ends
# with status 0.
chmod 755 "$work"
chmod 666 "$work/Zonefold.ini"
chmod 555 "$work"
start_unprivileged
within 60 has main_window || fail "the main window did not appear at the third start"
# Menus are opened only once the start-up has placed the windows.
within 30 has tag_window || fail "the tag window did not open at the third start"
frame_becomes "$(tag_window)" "$tag_x $tag_y $tag_w $tag_h" >/dev/null ||
    fail "the tag window was not put back at the third start"
choose s c # Shape > Circle, a change that shows in the file
choose f x
wait_for_exit "File > End with an unwritable folder (an error box may be waiting)"
((status == 0)) || fail "exit status $status when the folder takes no new file"
settings_text "$main_x" "$main_y" circle Capital "$tag_x" "$tag_y" "$tag_w" "$tag_h" \
    >"$scratch/expected-circle.ini"
cmp "$scratch/expected-circle.ini" "$work/Zonefold.ini" || {
    cat -A "$work/Zonefold.ini" >&2
    fail "the settings file in the unwritable folder was not written in place"
}
[[ $(ls -A "$work" | LC_ALL=C sort | tr '\n' ' ') == "Zonefold.ini expected.ini zonefold zonefold-decoder " ]] ||
    fail "files left in the program folder: $(ls -A "$work")"

# --- Fourth run: neither the folder nor the file may be written. The close says
# nothing, the program ends with status 0, the file stays as it was.
chmod 444 "$work/Zonefold.ini"
cp "$work/Zonefold.ini" "$scratch/before.ini"
start_unprivileged
within 60 has main_window || fail "the main window did not appear at the fourth start"
within 30 has tag_window || fail "the tag window did not open at the fourth start"
frame_becomes "$(tag_window)" "$tag_x $tag_y $tag_w $tag_h" >/dev/null ||
    fail "the tag window was not put back at the fourth start"
choose s p
choose f x
wait_for_exit "File > End with nothing writable (an error box may be waiting)"
((status == 0)) || fail "exit status $status when the settings could not be written"
cmp "$scratch/before.ini" "$work/Zonefold.ini" || fail "the read-only settings file was touched"
[[ $(ls -A "$work" | LC_ALL=C sort | tr '\n' ' ') == "Zonefold.ini expected.ini zonefold zonefold-decoder " ]] ||
    fail "files left in the program folder: $(ls -A "$work")"
chmod 755 "$work"

# --- Fifth run: "Zonefold.ini" links to a FIFO, then to a device node. Nothing
# waits for a reader at the close, and neither is replaced.
special=$scratch/special
mkdir "$special"
mkfifo "$special/fifo"
targets=fifo
if mknod "$special/null" c 1 3 2>/dev/null; then
    targets+=" null"
else
    echo "note: no device node can be made here; the device link is not tried"
fi
for target in $targets; do
    rm -f "$work/Zonefold.ini"
    ln -s "$special/$target" "$work/Zonefold.ini"
    start
    within 60 has main_window || fail "the main window did not appear (link to $target)"
    within 30 framed "$(main_window)" || fail "no frame (link to $target)"
    wmctrl -i -c "$(main_window)"
    wait_for_exit "a close with Zonefold.ini linking to $target"
    ((status == 0)) || fail "exit status $status with Zonefold.ini linking to $target"
    [[ -L $work/Zonefold.ini ]] || fail "the link to $target was replaced"
    case $target in
    fifo) [[ -p $special/fifo ]] || fail "the FIFO was replaced" ;;
    null) [[ -c $special/null ]] || fail "the device node was replaced" ;;
    esac
done

echo "PASS"
