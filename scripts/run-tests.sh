#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (optimised, warnings
# as errors) and runs every test; then builds the threaded suites with ThreadSanitizer and
# runs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

cmake --preset asan -S "$root" -DKALV_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
(cd "$root/build/asan" && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake --preset tsan -S "$root" -DKALV_WERROR=ON >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target threaded_tests
(cd "$root/build/tsan" && ctest --output-on-failure -j "$jobs" -L threads --timeout 300)
