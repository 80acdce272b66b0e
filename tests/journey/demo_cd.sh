#!/bin/sh
# Writes the journeys' demo CD with the built programs on it, unless the one there is newer
# than the tool and the programs (the headless and the display journeys share it).
# Usage: demo_cd.sh <kalv_demo_data> <folder> <autorun> <winkalv> <KALV_REM>
set -eu
tool="$1" folder="$2" autorun="$3" game="$4" remover="$5"
stamp="$folder.done"
if [ -f "$stamp" ]; then
    fresh=yes
    for input in "$tool" "$autorun" "$game" "$remover"; do
        [ "$input" -nt "$stamp" ] && fresh=""
    done
    [ -n "$fresh" ] && exit 0
fi
rm -rf "$folder" "$folder.new" "$stamp"
"$tool" --build "$folder.new" --autorun "$autorun" --game "$game" --remover "$remover"
mv "$folder.new" "$folder"
touch "$stamp"
