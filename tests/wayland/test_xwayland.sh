#!/usr/bin/env bash
# In a Wayland session the program runs through Xwayland, where its windows can
# be placed by screen position, unless the user chose a platform: under a
# headless Weston with Xwayland, started with QT_QPA_PLATFORM unset it shows an
# X window; started with QT_QPA_PLATFORM=wayland it shows none.
#   test_xwayland.sh <path-to-zonefold>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../testsupport/script.sh"
binary=$1

work=$(mktemp -d)
weston_pid=
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/weston.log" ] && tail -n 20 "$work/weston.log" >&2
    exit 1
}

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=zonefold-test
weston --backend=headless-backend.so --xwayland --socket="$socket" --width=1280 --height=1024 \
    --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
x_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1; }
within 60 bash -c "[[ -S $XDG_RUNTIME_DIR/$socket ]]" || fail "weston did not start"
within 60 bash -c "grep -q 'xserver listening on display' '$work/weston.log'" || fail "no Xwayland"
display=$(x_display)

session=(env -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland
    DISPLAY="$display" HOME="$work")
x_windows() { DISPLAY=$display xdotool search --name '^Zonefold$' 2>/dev/null | wc -l; }
has_x_window() { (($(x_windows) > 0)); }

# No platform chosen: an X window, through Xwayland.
(cd "$work" && exec "${session[@]}" "$binary") &
pid=$!
within 60 has_x_window || fail "no X window with QT_QPA_PLATFORM unset"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# The user's choice stands: a Wayland window, no X window. The client's protocol log
# tells when its main window is there.
(cd "$work" && exec "${session[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$binary" 2>"$work/client.log") &
pid=$!
titled() { grep -q 'xdg_toplevel@[0-9]*\.set_title("Zonefold")' "$work/client.log"; }
within 60 titled || fail "no Wayland window titled Zonefold with QT_QPA_PLATFORM=wayland"
kill -0 "$pid" 2>/dev/null || fail "the program did not run on the Wayland platform"
(($(x_windows) == 0)) || fail "an X window with QT_QPA_PLATFORM=wayland"
echo "Wayland session: runs through Xwayland, explicit platform honoured"
