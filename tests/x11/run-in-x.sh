#!/usr/bin/env bash
# Runs a test script against the real program in a private X server with a window
# manager: run-in-x.sh <script> <path-to-zonefold>
# The script starts once the window manager has taken the screen. A window manager
# that finds no display yet (the new server can refuse its first clients while
# other servers start on the machine) ends, and is started again, for up to a
# minute; after that what it said is shown and the script runs all the same.
set -euo pipefail
script=$1
binary=$2
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c 'wm_log=$(mktemp)
        wm= ready=
        for _ in $(seq 600); do
            if [[ -z $wm ]] || ! kill -0 "$wm" 2>/dev/null; then
                openbox >>"$wm_log" 2>&1 &
                wm=$!
            fi
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && ready=1 && break
            sleep 0.1
        done
        [[ -n $ready ]] || { echo "openbox on $DISPLAY is not ready:"; cat "$wm_log"; } >&2
        bash "$0" "$1"; rc=$?; kill "$wm" 2>/dev/null; rm -f "$wm_log"; exit $rc' \
    "$script" "$binary"
