#!/usr/bin/env bash
# Builds the game (optimised) and runs it in the folder run/, passing on its arguments.
# Without arguments it runs with the console log switched on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target winkalv
mkdir -p "$root/run"
cd "$root/run"
if [ $# -eq 0 ]; then
    set -- /+debugconsole
fi
exec "$root/build/release/programs/winkalv" "$@"
