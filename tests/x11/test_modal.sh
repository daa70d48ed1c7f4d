#!/usr/bin/env bash
# A modal dialog under a window manager that offers minimise on every resizable
# window: the map-name dialog and the link dialog come back when the user
# minimises them, and come to the front, active, when the user activates the main
# window they block. Their window types and hints stay as they are.
#   test_modal.sh <path-to-zonefold>   (run through run-in-x.sh)
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$1"

# The dialog is on the screen in its normal state, active, over the main window.
expect_in_front() { # name dialog
    within 30 is_normal "$2" || fail "$1: the dialog is $(wm_state "$2"), not back in its normal state"
    within 30 is_active "$2" || fail "$1: the dialog is not active (active: $(active_window))"
    local main
    main=$(main_window)
    [[ -z $main ]] || stacked_above "$main" "$2" || fail "$1: the dialog lies under the main window"
}

minimise_and_expect_back() { # name dialog
    watch_property "$2" WM_STATE
    xdotool windowminimize "$2"
    # It may be back before the minimised state can be read; that it changed shows.
    within 30 watched_changed || fail "$1: the dialog was not minimised"
    stop_watching
    expect_in_front "$1 minimised" "$2"
}

# The user activates the main window (a click, the taskbar, Alt+Tab all ask the
# window manager so). The window manager has answered once it has set the active
# window or the stacking order again.
activate_blocked_main() {
    watch_property root _NET_ACTIVE_WINDOW _NET_CLIENT_LIST_STACKING
    xdotool windowactivate "$main" 2>/dev/null
    within 30 watched_changed || fail "the window manager did not answer the activation"
    stop_watching
}

hints_of() { xprop -id "$1" _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS WM_TRANSIENT_FOR | sed 's/# .*//'; }

# --- The map-name dialog of a picture named on the command line ----------------
# The main window is not on the screen yet: nothing else would be left to see.
start "$(picture 300x10)"
within 60 has map_dialog || fail "no map-name dialog"
dialog=$(map_dialog)
within 30 framed "$dialog" || fail "the map-name dialog got no frame"
hints=$(hints_of "$dialog")
minimise_and_expect_back "map-name dialog" "$dialog"
screenshot modal-map-back
[[ $(hints_of "$dialog") == "$hints" ]] || fail "the map-name dialog's type or hints changed"
answer_map_dialog

# --- The link dialog, for a rectangle drawn on the picture ----------------------
main=$(main_window)
opened_frame_of "$main" >/dev/null || fail "the main window was not put in its place"
read -r _ client_h < <(client_size "$main")
# The view lies below the menu bar and the 32-pixel strip; its height is 10.
view_y=$((client_h - 10))
activate_window "$main" || fail "the main window could not be activated"
xdotool mousemove --window "$main" 20 $((view_y + 2)) click 1 sleep 0.3 \
    mousemove --window "$main" 80 $((view_y + 8)) click 1
within 30 has href_dialog || fail "no link dialog after a rectangle"
dialog=$(href_dialog)
within 30 framed "$dialog" || fail "the link dialog got no frame"
hints=$(hints_of "$dialog")
minimise_and_expect_back "link dialog" "$dialog"
screenshot modal-href-back

# The user activates the main window: the dialog it waits for comes to the front,
# active.
activate_blocked_main
expect_in_front "main window activated" "$dialog"

# Both at once: the main window minimised takes its dialog along; restored, the
# dialog is back over it.
xdotool windowminimize "$main"
within 30 is_iconic "$main" || fail "the main window could not be minimised"
xdotool windowactivate "$main" 2>/dev/null
within 30 is_normal "$main" || fail "the main window did not come back"
expect_in_front "main window restored" "$dialog"
[[ $(hints_of "$dialog") == "$hints" ]] || fail "the link dialog's type or hints changed"

# Still the same modal dialog: Esc cancels it and the main window takes input again.
xdotool key Escape
within 30 eval '! has href_dialog' || fail "Esc did not close the link dialog"

# --- The map-name dialog of a picture chosen in the open dialog -----------------
# Here the main window is on the screen, disabled behind the dialog.
other_window() {
    top_windows | grep -vx "$main" | head -n 1
}
choose f o # File > Open
within 30 has other_window || fail "File > Open showed no dialog"
open_dialog=$(other_window)
activate_window "$open_dialog" || fail "the open dialog is not active"
xdotool type --delay 30 "$(picture 200x100)"
xdotool key Return
within 60 has map_dialog || fail "no map-name dialog after the open dialog"
dialog=$(map_dialog)
within 30 framed "$dialog" || fail "the map-name dialog got no frame"
minimise_and_expect_back "map-name dialog over the main window" "$dialog"
screenshot modal-map-over-main-back
activate_blocked_main
expect_in_front "main window activated over the map-name dialog" "$dialog"
answer_map_dialog
[[ $(xdotool getwindowname "$(main_window)") == "p200x100.png - Zonefold" ]] ||
    fail "the picture from the open dialog was not opened"
quit

echo "PASS"
