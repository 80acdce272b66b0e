#!/usr/bin/env bash
# The run command and the demo-data tool's preparation of a run, each in fresh folders:
#  - run-game.sh with KALV_GAME_DATA naming a folder without the root file says so and
#    stops before building anything (cmake is replaced by a stub that records a call);
#  - the tool's --cd copies the root file into C:\KALVENOR of the per-user data folder,
#    prints that folder and writes the registry layout; a folder without the root file is
#    refused.
# Usage: run_game_test.sh <repository> <kalv_demo_data> <demo set folder>
set -euo pipefail
repo="$1" tool="$2" set="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/empty" "$work/bin"
printf '#!/bin/sh\ntouch "%s/built"\n' "$work" > "$work/bin/cmake"
chmod +x "$work/bin/cmake"
cp "$work/bin/cmake" "$work/bin/apt-get"
status=0
PATH="$work/bin:$PATH" KALV_GAME_DATA="$work/empty" bash "$repo/scripts/run-game.sh" \
    2> "$work/err" > /dev/null || status=$?
[ "$status" -ne 0 ] || fail "run-game.sh went on without a root file"
grep -q "RAZIZIV.CTR" "$work/err" || fail "no word of the missing root file: $(cat "$work/err")"
[ ! -e "$work/built" ] || fail "run-game.sh built before checking the data folder"

# A root file in another case is found.
mkdir -p "$work/cd"
cp "$set/RAZIZIV.CTR" "$work/cd/raziziv.ctr"
game="$(KALV_DATA_DIR="$work/data" "$tool" --cd "$work/cd")"
[ "$game" = "$work/data/C/KALVENOR" ] || fail "the game's folder is $game"
cmp -s "$set/RAZIZIV.CTR" "$game/RAZIZIV.CTR" || fail "the root file was not copied"
grep -q "InstallType" "$work/data/registry.txt" || fail "the registry was not written"

status=0
KALV_DATA_DIR="$work/data2" "$tool" --cd "$work/empty" 2> "$work/err2" > /dev/null || status=$?
[ "$status" -ne 0 ] || fail "the tool prepared a run from a folder without a root file"
grep -q "RAZIZIV.CTR" "$work/err2" || fail "the tool did not name the missing root file"
echo "passed"
