# What the shell test scripts share (sourced, not run): failing with a message,
# and waiting for a condition with a deadline rather than for a fixed time.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command until it succeeds, for up to $1 seconds.
within() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# Top-level windows on the screen whose title matches the regular expression $1,
# letter case counting, one id a line; with $2, only those of that process. Only
# windows the window manager manages count: Qt may make native windows inside
# them too, which bear the program's name (and xdotool matches without case).
windows_titled() {
    local id
    for id in $(xdotool search --all --onlyvisible ${2:+--pid "$2"} --name "$1" 2>/dev/null); do
        xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' || continue
        [[ $(xdotool getwindowname "$id" 2>/dev/null) =~ $1 ]] && echo "$id"
    done
}
