#!/usr/bin/env bash
# Engine code (library, port layer, game, set-up programs) reaches the host only through
# the platform layer: it never calls the C runtime's file, console, time, random or exit
# functions, the environment, iostreams or SDL directly. Prints every offending line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dirs=()
for d in library port game setup; do
    [ -d "$root/$d" ] && dirs+=("$root/$d")
done
[ ${#dirs[@]} -eq 0 ] && exit 0
export PLAIN='(^|[^:_[:alnum:].>])(fopen|fclose|fread|fwrite|fgets|fputs|printf|fprintf|puts|rand|srand|getenv|setenv|exit|_Exit|abort|system|time|clock|sleep|usleep)[[:space:]]*\('
export QUALIFIED='std::(fopen|printf|fprintf|puts|rand|srand|getenv|exit|_Exit|abort|system|time|clock|cout|cerr|clog|this_thread::sleep_for)\b|#include[[:space:]]*<(iostream|SDL)'
# Comments are left out: only code counts. One perl pass over every file.
hits=$(find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 perl -ne 'BEGIN { $p = qr/$ENV{PLAIN}|$ENV{QUALIFIED}/ }
        my $code = $_; $code =~ s{//.*$}{}; print "$ARGV:$.:$_" if $code =~ $p;
        close ARGV if eof' || true)
if [ -n "$hits" ]; then
    echo "Engine code calls the host directly:"
    echo "$hits"
    exit 1
fi
