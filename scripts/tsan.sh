#!/usr/bin/env bash
# The ThreadSanitizer pass: builds the test programs marked THREADS in pardle_tests (the async kit
# of support, the scanner, cleanup's runner and tool commands, the helper's core, program and
# client, the app model's lanes, the agent's watcher, the system services, crash reports,
# the history and the explainer) with -fsanitize=thread in build-tsan/ and runs them; any data race
# or lock-order problem fails the run.
#   scripts/tsan.sh               build and run them all
#   scripts/tsan.sh -R <regex>    only tests whose name matches
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${PARDLE_JOBS:-$(nproc)}  # PARDLE_JOBS: fewer jobs on a shared machine
build=build-tsan
# Each program runs whole, as one test, unless ctest is given arguments (tests picked by name).
by_program=ON
[ $# -eq 0 ] || by_program=OFF
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_TSAN=ON -DPARDLE_WERROR=ON \
  -DPARDLE_BENCHMARKS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON -DPARDLE_TESTS_BY_PROGRAM="$by_program" >/dev/null
cmake --build "$build" -j "$jobs" --target tsan-tests
# halt_on_error: the first report fails the test that met it; second_deadlock_stack: both stacks of
# a lock-order report.
(cd "$build" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan-suppressions.txt" \
  ctest --output-on-failure -j "$jobs" --timeout 600 -L tsan "$@")
