#!/usr/bin/env bash
# Checks that sources and headers compile on their own with what they include, which the
# presets' precompiled headers and unity batches would hide. Each chosen source is compiled once,
# syntax only, with its own compile command from the debug configuration (neither the presets'
# precompiled headers nor unity batches; a source whose first line of code includes GoogleTest is
# compiled over that one header precompiled, which changes nothing it sees); each chosen header alone, in a translation unit of its own with the
# command of a source that includes it, unless a chosen source includes it first and so compiles
# it alone already. Prints each failing file with the compiler's messages.
#
#     scripts/check-includes.sh          the files changed since main, and the files that include
#                                        them as said below (on main: in its last twenty commits)
#     scripts/check-includes.sh --all    every source and header
#
# KALV_CHECK_BASE=<commit> compares with that commit instead; KALV_CHECK_BASE=all checks every
# file, as does a tree without git history. The files that include a changed header are checked
# only when the header's own #include lines changed: a header that includes what it did before
# cannot take a declaration away from its includers, and a header included everywhere would
# otherwise check every file. Build files are not followed: a flag or preset changes no file's
# includes, and the builds compile every source with them. KALV_CHECK_JOBS sets the compilers
# run at once (default: every processor). The configuration is build/includes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KALV_CHECK_JOBS:-$(nproc)}"
build="$root/build/includes"
base_wanted="${KALV_CHECK_BASE:-}"
[ "${1:-}" = "--all" ] && base_wanted=all

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# base_commit: prints the commit to compare with; fails when there is none to be had.
base_commit() {
    local main="" ref fork
    if [ -n "$base_wanted" ]; then
        git -C "$root" rev-parse --verify -q "$base_wanted^{commit}"
        return
    fi
    git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1 || return 1
    for ref in main origin/main; do
        if git -C "$root" rev-parse --verify -q "$ref^{commit}" >/dev/null; then
            main=$ref
            break
        fi
    done
    [ -n "$main" ] || return 1
    fork=$(git -C "$root" merge-base HEAD "$main") || return 1
    if [ "$fork" = "$(git -C "$root" rev-parse HEAD)" ]; then
        # On main itself: what its last twenty commits brought (a merge's first parent is main
        # before it), since one landing may bring several merges at once.
        local back
        back=$(git -C "$root" rev-list --first-parent --count HEAD)
        [ "$back" -gt 20 ] && back=20
        git -C "$root" rev-parse --verify -q "HEAD~$((back > 1 ? back - 1 : 1))" ||
            git -C "$root" rev-parse --verify -q HEAD
    else
        echo "$fork"
    fi
}

base=""
if [ "$base_wanted" != all ]; then
    base=$(base_commit) || base=""
    if [ -z "$base" ] && [ -n "$base_wanted" ]; then
        echo "No commit $base_wanted to compare with" >&2
        exit 2
    fi
    [ -n "$base" ] || echo "No commit to compare with: checking every file."
fi

cmake --preset debug -S "$root" -B "$build" -DKALV_WERROR=ON >/dev/null
commands="$build/compile_commands.json"
if grep -q 'cmake_pch\|/unity_[0-9]*_' "$commands"; then
    echo "$commands uses precompiled headers or unity batches, which hide missing includes" >&2
    exit 2
fi

# The compile commands: "<source> <folder> <command without its output and input>", a line each
# (CMake writes each entry's "directory", "command" and "file" on lines of their own, and the
# command's only JSON escapes are \\ and \"). Paths of the project relative to its root.
awk -v root="$root/" '
    function value(line) {
        sub(/^[^:]*: "/, "", line); sub(/",?$/, "", line)
        gsub(/\\\\/, "\001", line); gsub(/\\"/, "\"", line); gsub(/\001/, "\\", line)
        return line
    }
    /^  "directory": / { dir = value($0) }
    /^  "command": / { command = value($0); sub(/ -o [^ ]+ -c [^ ]+$/, "", command) }
    /^  "file": / {
        file = value($0)
        if (index(file, root) == 1) file = substr(file, length(root) + 1)
        print file "\t" dir "\t" command
    }
' "$commands" >"$work/commands"
cut -f1 "$work/commands" | sort -u >"$work/sources"

# Every header and source of the project, and what each includes: "<file> <header>" a line.
# A name is looked up beside the including file, then as the end of any header's path (every
# header of that name where several end so: too many rather than too few).
if git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    (cd "$root" && git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' |
        while read -r f; do [ -f "$f" ] && echo "$f"; done | sort -u) >"$work/files"
else
    (cd "$root" && find . \( -path ./build -o -path ./.git \) -prune -o -type f \
        \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' | sort) >"$work/files"
fi
resolve='
    function norm(p,   n, a, out, i, k, r) {
        n = split(p, a, "/"); k = 0
        for (i = 1; i <= n; i++) {
            if (a[i] == "" || a[i] == ".") continue
            if (a[i] == "..") { if (k > 0) k--; continue }
            out[++k] = a[i]
        }
        r = ""
        for (i = 1; i <= k; i++) r = r (i > 1 ? "/" : "") out[i]
        return r
    }
    BEGIN {
        while ((getline f < files) > 0) {
            exists[f] = 1
            if (f !~ /\.h$/) continue
            b = f; sub(/.*\//, "", b)
            named[b] = named[b] "\n" f
        }
    }
    {
        i = index($0, ":"); from = substr($0, 1, i - 1); name = substr($0, i + 1)
        sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
        d = from; if (!sub(/\/[^\/]*$/, "", d)) d = ""
        beside = norm((d == "" ? "" : d "/") name)
        if (beside in exists) { print from, beside; next }
        b = name; sub(/.*\//, "", b)
        n = split(named[b], candidates, "\n")
        for (j = 2; j <= n; j++) {
            h = candidates[j]
            if (h == name || substr(h, length(h) - length(name)) == "/" name) print from, h
        }
    }'
(cd "$root" && xargs -a "$work/files" grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' ||
    true) | awk -v files="$work/files" "$resolve" >"$work/includes"

# The first line of code of each source, as "<source>:<line>" (comments and blank lines passed
# over).
(cd "$root" && xargs -a "$work/sources" awk '
    FNR == 1 { state = 0 }
    state == 2 { next }
    state == 1 { if (index($0, "*/")) state = 0; next }
    /^[ \t]*$/ || /^[ \t]*\/\// { next }
    /^[ \t]*\/\*/ { if (!index($0, "*/")) state = 1; next }
    { print FILENAME ":" $0; state = 2 }
') >"$work/first-lines"

# Each source whose first line of code includes a header: that header, compiled first in an
# empty translation unit, is checked alone by the source. Only where the name is not ambiguous.
{ grep -E '^[^:]*:#include "[^"]+"' "$work/first-lines" || true; } |
    awk -v files="$work/files" "$resolve" |
    awk '{ count[$1]++; header[$1] = $2 } END { for (s in count) if (count[s] == 1) print s, header[s] }' \
        >"$work/first-includes"

# Each source whose first line of code includes <gtest/gtest.h>: compiled over that header
# precompiled (below), which is what the source includes first anyway.
{ grep -E '^[^:]*:#include <gtest/gtest\.h>[[:space:]]*(//.*)?$' "$work/first-lines" || true; } |
    sed 's/:.*//' >"$work/gtest-first"

# The files to check.
if [ -z "$base" ]; then
    cp "$work/files" "$work/chosen"
    echo "Checking every source and header."
else
    (cd "$root" && { git diff --name-only --no-renames "$base" -- && git ls-files --others --exclude-standard; }) |
        sort -u >"$work/changed"
    echo "Checking the files changed since $(git -C "$root" rev-parse --short "$base"), and the files that include a header whose includes changed."
    grep -Fx -f "$work/changed" "$work/files" >"$work/seeds" || true
    # The headers whose own includes changed (new ones among them): every file that includes
    # them, however deep, may have lost a declaration.
    while read -r f; do
        case "$f" in *.h) ;; *) continue ;; esac
        if git -C "$root" diff --no-renames -U0 "$base" -- "$f" |
            grep -q -E '^[-+][[:space:]]*#[[:space:]]*include'; then
            echo "$f"
        fi
    done <"$work/seeds" >"$work/spreading"
    awk -v seeds="$work/seeds" -v spreading="$work/spreading" '
        BEGIN {
            while ((getline f < seeds) > 0) chosen[f] = 1
            while ((getline f < spreading) > 0) queue[++n] = f
        }
        { includers[$2] = includers[$2] "\n" $1 }
        END {
            for (q = 1; q <= n; q++) {
                k = split(includers[queue[q]], by, "\n")
                for (j = 2; j <= k; j++) {
                    if (by[j] in spread) continue
                    spread[by[j]] = 1; chosen[by[j]] = 1; queue[++n] = by[j]
                }
            }
            for (f in chosen) print f
        }
    ' "$work/includes" | sort >"$work/chosen"
fi

# The translation units: every chosen source, then every chosen header that no chosen source
# includes first, with the command of the nearest source that includes it (else of a source
# beside it).
# A source that includes GoogleTest first is compiled over the header precompiled once, with the
# flags of such a source less its include folders and its definitions other than GoogleTest's:
# parsing GoogleTest is a good part of such a unit's time. The compiler takes the precompiled
# header only where it is valid for the unit (the definitions GoogleTest reads are the same), else
# includes the header as written; either way the unit begins with GoogleTest, as the source does.
mkdir -p "$work/unit" "$work/out" "$work/pch"
echo "#include <gtest/gtest.h>" >"$work/pch/gtest.h"
pch_command=$(awk -F '\t' -v chosen="$work/chosen" -v firsts="$work/gtest-first" '
    BEGIN {
        while ((getline f < chosen) > 0) want[f] = 1
        while ((getline f < firsts) > 0) if (f in want) gtest[f] = 1
    }
    $1 in gtest {
        n = split($3, word, " "); out = ""
        for (i = 1; i <= n; i++) {
            if (word[i] == "-isystem" || word[i] == "-I") { i++; continue }
            if (word[i] ~ /^-I/ || (word[i] ~ /^-D/ && word[i] !~ /^-DGTEST_/)) continue
            out = out (out == "" ? "" : " ") word[i]
        }
        print out; exit
    }
' "$work/commands")
pch=""
if [ -n "$pch_command" ] &&
    sh -c "$pch_command -x c++-header \"$work/pch/gtest.h\" -o \"$work/pch/gtest.h.gch\"" \
        >"$work/pch/out" 2>&1; then
    pch="$work/pch/gtest.h"
fi
awk -F '\t' -v chosen="$work/chosen" -v work="$work" -v root="$root" -v pch="$pch" \
    -v firsts="$work/gtest-first" '
    BEGIN {
        while ((getline f < chosen) > 0) want[f] = 1
        while ((getline f < firsts) > 0) gtest[f] = 1
    }
    $1 in want {
        n++
        over = (pch != "" && ($1 in gtest)) ? " -include \"" pch "\"" : ""
        print "cd \"" $2 "\" && " $3 over " -fsyntax-only -c \"" root "/" $1 "\"" > (work "/unit/" n)
        print $1 > (work "/unit/" n ".file")
        close(work "/unit/" n); close(work "/unit/" n ".file")
    }
    END { print n + 0 > (work "/source-units") }
' "$work/commands"
source_units=$(cat "$work/source-units")

awk -v chosen="$work/chosen" -v firsts="$work/first-includes" -v work="$work" -v root="$root" \
    -v sources="$work/sources" -v includes="$work/includes" -v units="$source_units" -F '\t' '
    function folder(p) { if (!sub(/\/[^\/]*$/, "", p)) p = "."; return p }
    BEGIN {
        while ((getline line < chosen) > 0) want[line] = 1
        while ((getline line < sources) > 0) source[line] = 1
        while ((getline line < firsts) > 0) {
            split(line, a, " ")
            if ((a[1] in want) && (a[1] in source)) covered[a[2]] = 1
        }
        while ((getline line < includes) > 0) {
            split(line, a, " ")
            includers[a[2]] = includers[a[2]] "\n" a[1]
        }
    }
    {
        if (!($1 in command)) { dir[$1] = $2; command[$1] = $3 }
        if (!(folder($1) in beside)) beside[folder($1)] = $1
    }
    END {
        n = units
        for (h in want) {
            if (h !~ /\.h$/ || (h in covered)) continue
            # The nearest source that includes it, breadth first, else a source beside it.
            by = ""
            delete seen
            m = 1; queue[1] = h; seen[h] = 1
            for (q = 1; q <= m && by == ""; q++) {
                k = split(includers[queue[q]], up, "\n")
                for (j = 2; j <= k; j++) {
                    if (up[j] in seen) continue
                    seen[up[j]] = 1
                    if (up[j] in command) { by = up[j]; break }
                    queue[++m] = up[j]
                }
            }
            if (by == "") by = beside[folder(h)]
            if (by == "") { print h > (work "/orphans"); continue }
            n++
            print "cd \"" dir[by] "\" && " command[by] " -fsyntax-only -x c++ -include \"" root "/" h "\" -c /dev/null" > (work "/unit/" n)
            print h > (work "/unit/" n ".file")
            close(work "/unit/" n); close(work "/unit/" n ".file")
        }
        print n + 0 > (work "/units")
    }
' "$work/commands"
units=$(cat "$work/units")

if [ "$units" -gt 0 ]; then
    seq 1 "$units" | xargs -P "$jobs" -I{} sh -c \
        'sh "$0/unit/{}" >"$0/out/{}" 2>&1 || echo {} >>"$0/failed"' "$work"
fi

status=0
failed=0
if [ -s "$work/failed" ]; then
    status=1
    failed=$(wc -l <"$work/failed")
    for n in $(sort -n "$work/failed"); do
        echo "=== $(cat "$work/unit/$n.file") does not compile on its own:"
        cat "$work/out/$n"
    done
fi
if [ -s "$work/orphans" ]; then
    status=1
    echo "=== Headers that no source includes, so that their include folders are not known:"
    sort "$work/orphans" | sed 's/^/  /'
fi
echo "Compiled $source_units sources and $((units - source_units)) headers on their own: $failed failed."
exit $status
