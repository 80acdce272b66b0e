#!/usr/bin/env bash
# Builds and runs every test in three builds, and prints at the end what each phase took:
# - the include check: the files changed since main, and every file that includes one, each
#   compiled on its own, syntax only, without the precompiled headers and unity batches of the
#   builds below, which would hide an include it lacks (scripts/check-includes.sh);
# - AddressSanitizer and UndefinedBehaviorSanitizer (optimised, warnings as errors): every
#   test, the journeys among them; those that need a display each under a virtual X server;
# - ThreadSanitizer: the threaded suites;
# - the release build, as users build it: the programs, the demo data tool and the
#   benchmarks, each benchmark run briefly so that they keep building and running, and the
#   demo data set its tool writes compared with the one the sanitized tests ran on. The test
#   suites run under the sanitizers only: on two cores their release build (release-tests, the
#   suites' own code unoptimised) and run would add some seven and a half minutes, more than
#   the time CI has left.
# Tests run in parallel, the slowest first (tests/test_costs.txt seeds CTest's record of
# what each test took; scripts/update-test-costs.sh renews it). A failing phase does not
# stop the phases that do not need it; the run fails if any phase failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" || exit 1
jobs="$(nproc)"
# shellcheck source=scripts/phases.sh
. "$root/scripts/phases.sh"
trap phases_report EXIT

asan="$root/build/asan"
tsan="$root/build/tsan"
release="$root/build/release-tests"

# ctest_in <build folder> <ctest arguments...>: CTest over that build, every test with
# a timeout, output shown for the failing ones, the slowest known tests first.
ctest_in() {
    local dir=$1
    shift
    seed_test_costs "$dir" "$root/tests/test_costs.txt"
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

# has_tests <build folder> <ctest arguments...>: whether the selection holds any test.
has_tests() {
    local dir=$1
    shift
    ctest --test-dir "$dir" -N "$@" | grep -q "Total Tests: [1-9]"
}

KALV_CHECK_JOBS="$jobs" phase "include check" "$root/scripts/check-includes.sh"

if phase "asan configure" cmake --preset asan -S "$root" -DKALV_WERROR=ON >/dev/null &&
    phase "asan build" cmake --build "$asan" -j "$jobs"; then
    # The programs that tests start run headless even where a display exists.
    KALV_HOST=headless phase "asan tests" ctest_in "$asan" -LE display
    if has_tests "$asan" -L display; then
        # One virtual X server for them all: they press keys into the window that has the
        # focus, so they run one at a time.
        phase "asan display tests" xvfb-run -a -s "-screen 0 1280x1024x24" \
            ctest --test-dir "$asan" --output-on-failure --timeout 300 -L display
    fi
fi

if phase "tsan configure" cmake --preset tsan -S "$root" -DKALV_WERROR=ON >/dev/null &&
    phase "tsan build" cmake --build "$tsan" -j "$jobs" --target threaded_tests; then
    phase "tsan tests" ctest_in "$tsan" -L threads
fi

if phase "release configure" cmake --preset release-tests -S "$root" -DKALV_WERROR=ON >/dev/null &&
    phase "release build" cmake --build "$release" -j "$jobs" --target benchmarks; then
    # The front end's benchmark draws the demo data set, which the demo data tool writes.
    phase "release benchmarks" run_release_benchmarks "$release"
    # The optimised tool must write the very data the sanitized tests ran on: a fault that only
    # the optimiser brings out in the data's writers (once the film's block quantiser) shows here.
    if [ -d "$asan/tests/demo/demo-set" ]; then
        phase "release demo data" diff -r -q "$asan/tests/demo/demo-set" \
            "$release/tests/demo/demo-set"
    fi
fi

phases_passed
