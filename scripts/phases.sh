# The phases of the test run (sourced by run-tests.sh): each timed in wall-clock and CPU time,
# a report of them all at the end, and the helpers the phases share.

phase_names=()
phase_walls=()
phase_cpus=()
phase_results=()
phase_failed=0
phase_times_file="$(mktemp)"

# _children_cpu_ms: sets phase_cpu_ms to the user and system time, in milliseconds, of every
# child process that has ended (bash's times, without a subshell that would hide them).
_children_cpu_ms() {
    local ignored children user system
    times >"$phase_times_file"
    { read -r ignored; read -r children; } <"$phase_times_file"
    user=${children% *}
    system=${children#* }
    phase_cpu_ms=$(($(_ms "$user") + $(_ms "$system")))
}

# _ms <NmS.SSSs>: prints the milliseconds of a time as times writes it.
_ms() {
    [[ $1 =~ ^([0-9]+)m([0-9]+)\.([0-9]{3}) ]] || { echo 0; return; }
    echo $((BASH_REMATCH[1] * 60000 + 10#${BASH_REMATCH[2]} * 1000 + 10#${BASH_REMATCH[3]}))
}

# phase <name> <command...>: runs the command as one phase and records its times and result.
phase() {
    local name=$1 status=0 start_ns cpu_start wall_ms
    shift
    echo "=== $name"
    _children_cpu_ms
    cpu_start=$phase_cpu_ms
    start_ns=$(date +%s%N)
    "$@" || status=$?
    wall_ms=$((($(date +%s%N) - start_ns) / 1000000))
    _children_cpu_ms
    local result=ok
    if [ "$status" -ne 0 ]; then
        result="FAILED ($status)"
        phase_failed=1
    fi
    phase_names+=("$name")
    phase_walls+=("$wall_ms")
    phase_cpus+=("$((phase_cpu_ms - cpu_start))")
    phase_results+=("$result")
    return "$status"
}

# phases_report: the table of every phase run so far, with the totals.
phases_report() {
    local i wall=0 cpu=0
    echo
    echo "Phase times in seconds (wall clock, CPU user+system; $(nproc) cores):"
    for i in "${!phase_names[@]}"; do
        _phase_line "${phase_names[i]}" "${phase_walls[i]}" "${phase_cpus[i]}" "${phase_results[i]}"
        wall=$((wall + phase_walls[i]))
        cpu=$((cpu + phase_cpus[i]))
    done
    _phase_line total "$wall" "$cpu" ""
    rm -f "$phase_times_file"
}

# _phase_line <name> <wall ms> <CPU ms> <result>
_phase_line() {
    printf '  %-20s %7d.%d %7d.%d  %s\n' "$1" $(($2 / 1000)) $(($2 % 1000 / 100)) \
        $(($3 / 1000)) $(($3 % 1000 / 100)) "$4"
}

# phases_passed: the run's result: 0 when every phase passed.
phases_passed() {
    if [ "$phase_failed" -ne 0 ]; then
        echo "Some phases failed (see above)." >&2
        return 1
    fi
    return 0
}

# seed_test_costs <build folder> <costs file>: gives a build folder that has never run its tests
# the committed record of what each test takes, so that CTest starts the slowest first.
seed_test_costs() {
    local record="$1/Testing/Temporary/CTestCostData.txt"
    if [ ! -s "$record" ] && [ -f "$2" ]; then
        mkdir -p "$(dirname "$record")"
        grep -v '^#' "$2" >"$record"
    fi
}

# run_release_benchmarks <build folder>: the demo data set written by the build's tool, then
# every benchmark.
run_release_benchmarks() {
    "$1/tools/demo_data/kalv_demo_data" --build "$1/tests/demo/demo-set" >/dev/null ||
        { echo "the demo data tool failed"; return 1; }
    run_benchmarks "$1/bench"
}

# run_benchmarks <bench folder>: every benchmark program once, each case for a moment.
run_benchmarks() {
    local program status=0 found=0
    for program in "$1"/*_bench; do
        [ -x "$program" ] || continue
        found=1
        echo "--- $(basename "$program")"
        if [ "$(basename "$program")" = idle_bench ]; then
            # Not a Google Benchmark: it runs the programs for whole seconds and ends with 1
            # when a place used more than its share of a processor, which a busy CI machine
            # may; only another end (a crash) fails here.
            "$program" --seconds 2 --runs 1 --place menu --place modex --place ddraw
            [ $? -le 1 ] || { echo "idle_bench failed"; status=1; }
            continue
        fi
        "$program" --benchmark_min_time=0.01 || { echo "$(basename "$program") failed"; status=1; }
    done
    if [ "$found" -eq 0 ]; then
        echo "no benchmark programs in $1"
        return 1
    fi
    return "$status"
}
