#!/usr/bin/env bash
# The menu bar from the real keyboard: F10, and Alt pressed and released alone
# (X hands Qt that Alt without its modifier), open a menu; Right moves on; Esc
# twice leaves the menu bar; Alt with a menu's letter still opens that menu.
#   test_menukeys.sh <path-to-zonefold>   (run through run-in-x.sh)
set -euo pipefail

# A copy of the program in $work, its process in $pid, fail and within.
source "$(dirname "$0")/lib.sh" "$1"

start
within 20 has main_window || fail "the main window did not appear"
main=$(main_window)
settled_frame_of "$main" >/dev/null

leave_menus() {
    xdotool key Escape
    within 5 menu_closed || fail "$1: Esc left a menu open"
    xdotool key Escape # the menu bar's highlight goes
}

for keys in F10 Alt_L; do
    activate_window "$main" || fail "the main window could not be activated"
    xdotool key "$keys"
    within 5 menu_open || fail "$keys opened no menu"
    xdotool key Right
    within 5 menu_open || fail "Right after $keys left no menu open"
    leave_menus "$keys"
    echo "$keys: a menu opened, Esc twice closed it"
done

activate_window "$main" || fail "the main window could not be activated"
xdotool key alt+s
within 5 menu_open || fail "Alt+S opened no menu"
leave_menus "Alt+S"
echo "Alt+S: its menu opened"

quit
echo "PASS"
