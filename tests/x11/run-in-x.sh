#!/usr/bin/env bash
# Runs a test script against the real program in a private X server with a window
# manager: run-in-x.sh <script> <path-to-zonefold>
# The script starts once the window manager has taken the screen (within a minute;
# if it has not, what it said is shown and the script runs all the same).
set -euo pipefail
script=$1
binary=$2
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c 'wm_log=$(mktemp)
        openbox >"$wm_log" 2>&1 & wm=$!
        ready=
        for _ in $(seq 600); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && ready=1 && break
            sleep 0.1
        done
        [[ -n $ready ]] || { echo "openbox on $DISPLAY is not ready:"; cat "$wm_log"; } >&2
        bash "$0" "$1"; rc=$?; kill $wm 2>/dev/null; rm -f "$wm_log"; exit $rc' \
    "$script" "$binary"
