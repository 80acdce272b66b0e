#!/usr/bin/env bash
# Renews tests/test_costs.txt, the record of what each test takes that run-tests.sh gives a new
# build so that CTest starts the slowest tests first, from the last run of the asan build's tests.
# The tests that set up a fixture come first: the tests that need it wait for them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
record="$build/Testing/Temporary/CTestCostData.txt"
[ -s "$record" ] || { echo "no test run recorded in $build" >&2; exit 1; }
setups=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if any(p["name"] == "FIXTURES_SETUP" for p in test.get("properties", [])):
        print(test["name"])')
{
    echo "# What each test took in the asan build (name, runs, seconds), slowest first: CTest"
    echo "# starts the slowest first. Renewed by scripts/update-test-costs.sh."
    sed '/^---$/,$d' "$record" | awk -v setups="$setups" '
        BEGIN { n = split(setups, s, "\n"); for (i = 1; i <= n; i++) setup[s[i]] = 1 }
        { if ($1 in setup) $3 = 100000; print }' | sort -k3,3 -g -r
} >"$root/tests/test_costs.txt"
echo "tests/test_costs.txt: $(grep -vc '^#' "$root/tests/test_costs.txt") tests"
