#!/usr/bin/env bash
# Runs the test suite (all but the fuzz smoke test) on a machine made slow and busy,
# to show that no test depends on the machine's speed: three times in a row with two
# tests at a time while two processes keep both processor cores busy, then once more
# with the whole suite held to one core. Prints, for each run, whether it passed and
# how long it took; exits with status 1 if any run failed.
#   stress-tests.sh [ctest option...]   (e.g. -R x11_ for some tests only)
# It installs what is missing and builds first, as scripts/test.sh does. Each run's
# output is kept in build/release/stress/run-<n>.log.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
cd "$root" || exit 1
logs=$root/build/release/stress
mkdir -p "$logs"

hogs= # the process id of stress-ng, whose workers keep the cores busy
suite= # the process id of the ctest run under way

# The hogs end with this script even when it is killed outright (parent-death signal).
start_hogs() {
    setpriv --pdeathsig TERM stress-ng --cpu 2 --quiet &
    hogs=$!
}

stop_hogs() {
    [[ -n $hogs ]] || return 0
    local workers
    workers=$(pgrep -P "$hogs")
    kill -TERM "$hogs" 2>/dev/null
    wait "$hogs" 2>/dev/null
    # stress-ng ends its workers itself; any left over are ended here by their ids.
    for worker in $workers; do
        kill -KILL "$worker" 2>/dev/null
    done
    hogs=
}

interrupted() {
    [[ -n $suite ]] && kill -TERM "$suite" 2>/dev/null && wait "$suite" 2>/dev/null
    stop_hogs
    echo "interrupted" >&2
    exit 130
}
trap interrupted INT TERM HUP
trap stop_hogs EXIT

names=()
results=()
times=()
failed=0

# Runs the suite once: run <name> <log> [command before ctest...]
run() {
    local name=$1 log=$2
    shift 2
    local began=$SECONDS status
    echo "== $name"
    "$@" ctest --preset release -j2 -E '^fuzz_smoke$' "${extra[@]}" >"$log" 2>&1 &
    suite=$!
    wait "$suite"
    status=$?
    suite=
    local took=$((SECONDS - began))
    names+=("$name")
    times+=("$((took / 60)) min $((took % 60)) s")
    local count
    count=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if ((status == 0)); then
        results+=("PASS, ${count##* } tests")
    else
        failed=1
        local which
        which=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' |
            sed -E 's/^\s+[0-9]+ - //; s/ \(/ (/' | paste -sd ';' -)
        results+=("FAIL, ${count:-no count} tests: ${which:-see $log}")
    fi
    echo "   ${results[-1]} (${times[-1]}); output in $log"
}

extra=("$@")
for n in 1 2 3; do
    start_hogs
    run "run $n: ctest -j2, stress-ng --cpu 2 beside it" "$logs/run-$n.log" env
    stop_hogs
done
run "run 4: ctest -j2, on one core (taskset -c 0)" "$logs/run-4.log" taskset -c 0

echo
echo "Summary ($(nproc) cores, $(date '+%Y-%m-%d %H:%M')):"
for i in "${!names[@]}"; do
    printf '  %-50s %-12s %s\n' "${names[$i]}" "${times[$i]}" "${results[$i]}"
done
exit $failed
