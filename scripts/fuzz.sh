#!/usr/bin/env bash
# Fuzzes the parsers: builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (installing clang when it is missing), writes the seed corpus, and
# fuzzes each target in turn for the given seconds.
#
#     scripts/fuzz.sh                 every target, 60 seconds each
#     scripts/fuzz.sh film 600        one target for ten minutes
#
# New inputs collect in build/fuzz/corpus-found/<target>/. An input that breaks a target is
# written to build/fuzz/crashes/<target>/; minimise it (the target with -minimize_crash=1),
# mend the fault, and keep the minimised input under fuzz/regressions/<target>/ so that the
# ordinary test build replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-all}"
seconds="${2:-60}"

# clang, and its runtime libraries, which hold libFuzzer and the sanitizers' runtimes (Debian's
# clang only recommends them, and the set-up installs no recommended packages).
KALV_EXTRA_PACKAGES="clang libclang-rt-dev" "$root/scripts/setup.sh"

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKALV_SANITIZE="address;undefined" -DKALV_LIB_HEAP_ON_C_HEAP=ON -DKALV_FUZZ=ON \
    -DKALV_BUILD_BENCH=OFF >/dev/null

targets=$(sed -n '/^set(KALV_FUZZ_TARGETS/,/)/p' "$root/fuzz/CMakeLists.txt" |
    sed 's/set(KALV_FUZZ_TARGETS//; s/)//' | xargs)
if [ "$target" != "all" ]; then
    if ! grep -qw -- "$target" <<<"$targets"; then
        echo "No fuzz target '$target'; the targets are: $targets" >&2
        exit 2
    fi
    targets="$target"
fi

cmake --build "$build" -j "${KALV_FUZZ_JOBS:-4}" --target write_seeds \
    $(for t in $targets; do echo "fuzz_$t"; done)
"$build/fuzz/write_seeds" "$build/corpus-seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in $targets; do
    found="$build/corpus-found/$t"
    crashes="$build/crashes/$t"
    mkdir -p "$found" "$crashes"
    regressions=()
    [ -d "$root/fuzz/regressions/$t" ] && regressions=("$root/fuzz/regressions/$t")
    # The graphics targets run a few dozen inputs a second: they start at full length rather
    # than growing their inputs slowly, or a picture or film never gets long enough.
    extra=()
    case "$t" in
    dct_picture | film) extra=(-len_control=0 -max_len=8192) ;;
    esac
    echo "== fuzzing $t for $seconds seconds"
    # Each run starts in a folder of its own: the targets write their files below /tmp, and
    # libFuzzer leaves nothing in the tree.
    if ! (cd "$crashes" && "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" "${extra[@]}" \
        "$found" "$build/corpus-seeds/$t" "${regressions[@]}"); then
        echo "== $t: a fault was found; its input is in $crashes" >&2
        status=1
    fi
done
exit $status
