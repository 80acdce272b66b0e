#!/usr/bin/env bash
# Builds the autorun (optimised) and starts it from a CD folder, as Windows starts it from the
# game's CD: the CD folder is seen as drive D: labelled KALV14M and is the autorun's current
# folder, where it finds its resource set RAREDUV.CTR. Play starts the game from the CD (the
# game program is built too and placed on a copy of the CD set as WINKALV.EXE).
#
# The CD folder is the demo data set, built (into build/release/demo-data, never committed)
# when it is missing or older than its tool. Arguments are passed to the autorun; without
# any, its log goes to the console.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/setup.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target autorun winkalv KALV_REM kalv_demo_data
tool="$root/build/release/tools/demo_data/kalv_demo_data"

cd_folder="$root/build/release/demo-data/KALV14M"
if [ ! -f "$cd_folder/RAREDUV.CTR" ] || [ "$tool" -nt "$cd_folder/RAREDUV.CTR" ]; then
    echo "run-autorun.sh: building the demo data set in $cd_folder" >&2
    rm -rf "$cd_folder.new"
    "$tool" --build "$cd_folder.new"
    rm -rf "$cd_folder"
    mv "$cd_folder.new" "$cd_folder"
fi
# The programs the autorun starts from the CD: the game, and itself as the CD holds it; and
# those the installer copies from it: the game and the uninstaller.
cp "$root/build/release/programs/winkalv" "$cd_folder/WINKALV.EXE"
cp "$root/build/release/programs/winkalv" "$cd_folder/KALVENOR.EXE"
cp "$root/build/release/programs/KALV_REM" "$cd_folder/KALV_REM.EXE"
cp "$root/build/release/programs/autorun" "$cd_folder/AUTORUN.EXE"

export KALV_CDROM="$cd_folder"
export KALV_CDROM_LABEL=KALV14M
cd "$cd_folder"
if [ $# -eq 0 ]; then
    set -- /+debugconsole
fi
exec "$cd_folder/AUTORUN.EXE" "$@"
