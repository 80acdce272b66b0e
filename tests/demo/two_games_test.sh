#!/usr/bin/env bash
# Two games of one user: the second, started while the first runs on the demo data, finds the
# first one's window, ends with 0 before it opens a window of its own or runs a main loop, and
# the first runs on.
# Usage: two_games_test.sh <winkalv> <kalv_demo_data> <demo set folder>
set -euo pipefail
game="$1" tool="$2" set="$3"
work="$(mktemp -d)"
first=""
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

export KALV_DATA_DIR="$work/data" KALV_HOST=headless KALV_CDROM="$set" KALV_CDROM_LABEL=KALV14M
folder="$("$tool" --cd "$set")"
cd "$folder"
"$game" /+debugconsole > "$work/first.out" 2>&1 &
first=$!

listed=""
for _ in $(seq 600); do
    if grep -qs "CT_Base_Window_Class" "$work/data/windows/$first.win"; then
        listed=yes
        break
    fi
    kill -0 "$first" 2>/dev/null || fail "the first game ended: $(tail -20 "$work/first.out")"
    sleep 0.1
done
[ -n "$listed" ] || fail "the first game's window was never listed"

status=0
timeout 120 "$game" /+debugconsole > "$work/second.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second game ended with $status: $(tail -20 "$work/second.out")"
grep -q "QUIT : OK" "$work/second.out" || fail "the second game did not stop in order"
! grep -q "Time through main loop" "$work/second.out" || fail "the second game ran a main loop"
kill -0 "$first" 2>/dev/null || fail "the first game ended"
for listing in "$work/data/windows/"*.win; do
    [ "$listing" = "$work/data/windows/$first.win" ] || fail "another listing: $listing"
done
echo "passed"
