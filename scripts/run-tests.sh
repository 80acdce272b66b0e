#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (optimised, warnings
# as errors) and runs every test, those that need a display under a virtual X server; then
# builds the threaded suites with ThreadSanitizer and runs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

cmake --preset asan -S "$root" -DKALV_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
# The programs that tests start run headless even where a display exists.
(cd "$root/build/asan" && KALV_HOST=headless ctest --output-on-failure -j "$jobs" --timeout 300 -LE display)
if (cd "$root/build/asan" && ctest -N -L display | grep -q "Total Tests: [1-9]"); then
    (cd "$root/build/asan" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --timeout 300 -L display)
fi

cmake --preset tsan -S "$root" -DKALV_WERROR=ON >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target threaded_tests
(cd "$root/build/tsan" && ctest --output-on-failure -j "$jobs" -L threads --timeout 300)
