#!/usr/bin/env bash
# Builds the game (optimised) and runs it from a CD folder, as a run from the game's CD:
# the CD folder is seen as drive D: labelled KALV14M, the registry gets the layout of a run
# from the CD, the root file RAZIZIV.CTR is copied into the game's folder C:\KALVENOR (the
# folder C/KALVENOR inside the per-user data folder) and the game starts there.
#
# The CD folder is the original CD's files when $KALV_GAME_DATA names them; otherwise the
# demo data set, which is built (into build/release/demo-data, never committed) when it is
# missing or older than its tool. Arguments are passed to the game; without any, its log
# goes to the console.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -n "${KALV_GAME_DATA:-}" ]; then
    cd_folder="$(cd "$KALV_GAME_DATA" 2>/dev/null && pwd)" || cd_folder=""
    if [ -z "$cd_folder" ] ||
        [ -z "$(find "$cd_folder" -maxdepth 1 -type f -iname RAZIZIV.CTR -print -quit)" ]; then
        echo "run-game.sh: KALV_GAME_DATA ($KALV_GAME_DATA) holds no RAZIZIV.CTR;" \
            "it must name a folder with the game CD's files" >&2
        exit 1
    fi
fi

"$root/scripts/setup.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target winkalv kalv_demo_data
tool="$root/build/release/tools/demo_data/kalv_demo_data"

if [ -z "${KALV_GAME_DATA:-}" ]; then
    cd_folder="$root/build/release/demo-data/KALV14M"
    if [ ! -f "$cd_folder/RAZIZIV.CTR" ] || [ "$tool" -nt "$cd_folder/RAZIZIV.CTR" ]; then
        echo "run-game.sh: building the demo data set in $cd_folder" >&2
        rm -rf "$cd_folder.new"
        "$tool" --build "$cd_folder.new"
        rm -rf "$cd_folder"
        mv "$cd_folder.new" "$cd_folder"
    fi
fi

export KALV_CDROM="$cd_folder"
export KALV_CDROM_LABEL=KALV14M
game_folder="$("$tool" --cd "$cd_folder")"
cd "$game_folder"
if [ $# -eq 0 ]; then
    set -- /+debugconsole
fi
exec "$root/build/release/programs/winkalv" "$@"
