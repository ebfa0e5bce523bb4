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
# clang, unoptimised: it compiles the instrumented code in well under half of g++'s time at -O2,
# and ThreadSanitizer sees every access at any level. (A folder an older run configured
# with g++ is made anew: CMake cannot change a folder's compiler.)
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARDLE_TSAN=ON -DPARDLE_WERROR=ON \
  -DPARDLE_BENCHMARKS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON -DPARDLE_TESTS_BY_PROGRAM="$by_program" >/dev/null
# halt_on_error: the first report fails the test that met it; second_deadlock_stack: both stacks of
# a lock-order report.
# handle_segv=0: a fault reaches the programs' own crash handlers, which the crash-capture tests
# check (clang's runtime would otherwise report it and end the program first).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 handle_segv=0 suppressions=$top/scripts/tsan-suppressions.txt"
if [ $# -eq 0 ]; then
  # A group of programs at a time, the ones that passed removed (scripts/test-in-groups.sh).
  bash scripts/test-in-groups.sh "$build" "$build/tsan-programs.txt" tsan "$jobs" 600
else
  cmake --build "$build" -j "$jobs" --target tsan-tests
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 -L tsan "$@")
fi
