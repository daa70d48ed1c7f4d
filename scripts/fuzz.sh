#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz preset, clang with address and undefined-
# behaviour sanitizers) and runs each for a while.
#
#   fuzz.sh [--render | --smoke] [seconds-per-harness] [harness...]
#
# seconds   how long each harness runs (default 60; 20 with --smoke)
# harness   names from fuzz/ (fuzz_inifile, ...); default all of them
# --render  fuzz_metafile draws what it reads through libwmf and libemf2svg too. It
#           finds the libraries' own faults (crashes, hangs, huge allocations) that
#           the decoder process contains; not for CI, where the known ones would
#           fail the run.
# --smoke   the check the test suite runs (CTest test fuzz_smoke): each harness from
#           its seeds alone, with a fresh corpus, stopping at the first finding.
#
# Each harness starts from the pictures zonefold_fuzz_seeds writes and from
# fuzz/seeds/<harness>/, with fuzz/<harness>.dict as its dictionary where there is one.
# The corpus each harness grows is kept in build/fuzz/corpus/<harness>/ for the next
# run; every input that crashes, hangs (over 25 s), leaks or allocates past the limits
# (1.5 GB at once, 6 GB in all) lands in build/fuzz/findings/<harness>/ as crash-*,
# timeout-*, leak-* or oom-*; inputs slower than 10 s are kept there as slow-unit-*
# without counting as findings. A harness that finds something is started again for
# the rest of its time, up to five times. Prints executions and findings per harness;
# exits 1 when anything was found.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"

render=0
smoke=0
seconds=60
if [ "${1:-}" = "--render" ]; then
    render=1
    shift
elif [ "${1:-}" = "--smoke" ]; then
    smoke=1
    seconds=20
    shift
fi
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
    if ((render)); then
        harnesses=(fuzz_metafile)
    else
        for source in "$root"/fuzz/fuzz_*.cpp; do
            harnesses+=("$(basename "$source" .cpp)")
        done
    fi
fi
for harness in "${harnesses[@]}"; do
    if [ ! -f "$root/fuzz/$harness.cpp" ]; then
        echo "fuzz.sh: no harness $harness (fuzz/$harness.cpp)" >&2
        exit 2
    fi
done

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Presets are read from the current folder.
cd "$root"
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

rm -rf "$build/seeds"
"$build/fuzz/zonefold_fuzz_seeds" "$build/seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}abort_on_error=0:detect_odr_violation=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}${UBSAN_OPTIONS:+:}print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export QT_QPA_PLATFORM=offscreen
if ((render)); then
    export ZONEFOLD_FUZZ_RENDER=1
fi

found_any=0
summary=()
for harness in "${harnesses[@]}"; do
    name=$harness
    ((render)) && name=${harness}_render
    corpus="$build/corpus/$name"
    if ((smoke)); then
        corpus="$build/smoke-corpus/$name"
        rm -rf "$corpus"
    fi
    findings="$build/findings/$name"
    log="$build/logs/$name.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    : >"$log"
    inputs=("$corpus")
    [ -d "$build/seeds/$harness" ] && inputs+=("$build/seeds/$harness")
    [ -d "$root/fuzz/seeds/$harness" ] && inputs+=("$root/fuzz/seeds/$harness")
    # No picture within the loader's limits needs one allocation past 1 GiB. The smoke
    # allows up to 2.5 GiB: libpng reserves a chunk's claimed length (up to 2 GiB)
    # before reading it, which only the decoder process's limits contain.
    malloc_limit=1536
    ((smoke)) && malloc_limit=2560
    options=(-timeout=25 -rss_limit_mb=6144 -malloc_limit_mb=$malloc_limit
        -report_slow_units=10 -print_final_stats=1 -artifact_prefix="$findings/")
    [ -f "$root/fuzz/$harness.dict" ] && options+=(-dict="$root/fuzz/$harness.dict")

    echo "== $name: ${seconds} s"
    saved() { find "$findings" -type f -name "$1" | sort; }
    before=$(saved '*')
    started=$SECONDS
    executions=0
    runs=0
    coverage=""
    broken=0
    run_log=$(mktemp)
    while :; do
        left=$((seconds - (SECONDS - started)))
        ((left > 0 && runs < (smoke ? 1 : 5))) || break
        runs=$((runs + 1))
        # libpng reports every broken file on stderr itself, past Qt's message handler.
        set +e
        "$build/fuzz/$harness" -max_total_time="$left" "${options[@]}" "${inputs[@]}" 2>&1 \
            | { grep -v -E '^libpng (error|warning): ' || true; } >"$run_log"
        status=${PIPESTATUS[0]}
        set -e
        cat "$run_log" >>"$log"
        count=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run_log" | tail -n 1 \
            | grep -o '[0-9]*$' || true)
        executions=$((executions + ${count:-0}))
        coverage=$(grep -oE ' cov: [0-9]+' "$run_log" | tail -n 1 | grep -oE '[0-9]+' || echo "$coverage")
        if ((status == 0)); then
            break
        fi
        grep -E '^(==[0-9]+==ERROR|SUMMARY|zonefold fuzz check failed|.*runtime error)' "$run_log" \
            | tail -n 2 | sed 's/^/   /' || true
        if ! grep -q 'Test unit written to' "$run_log"; then
            # Stopped without keeping an input: the harness itself is broken.
            echo "   $harness stopped with status $status and kept no input:"
            tail -n 15 "$run_log" | sed 's/^/   | /'
            broken=1
            break
        fi
    done
    rm -f "$run_log"
    elapsed=$((SECONDS - started))
    new=$(comm -13 <(echo "$before") <(saved '*') | sed '/^$/d')
    crashes=$(echo "$new" | grep -vc -e '/slow-unit-' -e '^$' || true)
    slow=$(echo "$new" | grep -c '/slow-unit-' || true)
    line=$(printf '%-24s %9d executions in %4d s (%5d/s), coverage %4s, corpus %4d, findings %d, slow %d' \
        "$name" "$executions" "$elapsed" $((executions / (elapsed > 0 ? elapsed : 1))) \
        "${coverage:-?}" "$(find "$corpus" -type f | wc -l)" "$crashes" "$slow")
    ((broken)) && line="$line, HARNESS FAILED"
    echo "$line"
    summary+=("$line")
    if ((crashes > 0 || broken)); then
        found_any=1
    fi
    [ -n "$new" ] && echo "$new" | sed 's/^/   /'
done

echo
echo "Fuzzing summary (log per harness in $build/logs/):"
printf '  %s\n' "${summary[@]}"
if ((found_any)); then
    echo "Findings saved under $build/findings/; reproduce one with: build/fuzz/fuzz/<harness> <file>"
    exit 1
fi
echo "No findings."
