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
