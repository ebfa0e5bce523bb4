#!/usr/bin/env bash
# Builds and runs every test: the whole suite in build/, then the tests marked for the
# sanitizer pass again under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/,
# then those marked THREADS under ThreadSanitizer (scripts/tsan.sh, in build-tsan/), then each fuzz
# program for 15 seconds (scripts/fuzz.sh, in build-fuzz/).
#   scripts/test.sh               all four
#   scripts/test.sh --no-sanitize the plain pass only
#   scripts/test.sh --no-tsan     all but the ThreadSanitizer pass
#   scripts/test.sh --no-fuzz     all but the fuzz step
#   scripts/test.sh -R <regex>    only tests whose name matches (both passes; the fuzz step runs whole)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

sanitize=1
tsan=1
fuzz=1
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-sanitize) sanitize=0; tsan=0; fuzz=0 ;;
    --no-tsan) tsan=0 ;;
    --no-fuzz) fuzz=0 ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done

jobs=$(nproc)
status=0

# The architecture page's target graph must match the build's, and every source must be formatted
# with the repository's style (scripts/format.sh --write formats them).
bash scripts/architecture-graph.sh --check || status=1
# The architecture's rules: modules in layers, no Qt below the programs, and only platform/ calls the
# system (scripts/check-platform-boundary.sh lists what is not moved yet).
bash scripts/check-architecture.sh || status=1
bash scripts/format.sh --check || status=1

# Warnings are errors in the plain pass.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_WERROR=ON -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300 ${ctest_args[@]+"${ctest_args[@]}"}) || status=1

if [ "$sanitize" = 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARDLE_SANITIZE=ON -DPARDLE_BENCHMARKS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON >/dev/null
  cmake --build build-sanitize -j "$jobs" --target sanitize-tests
  (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt" \
    ctest --output-on-failure -j "$jobs" --timeout 600 -L sanitize ${ctest_args[@]+"${ctest_args[@]}"}) || status=1
fi

if [ "$tsan" = 1 ]; then
  bash scripts/tsan.sh ${ctest_args[@]+"${ctest_args[@]}"} || status=1
fi

# The fuzz step: every fuzz program for 15 seconds on the project's own seeds; a crash fails the run.
# Its build compiles each source alone, so a library source that forgets an include fails it.
if [ "$fuzz" = 1 ]; then
  bash scripts/fuzz.sh 15 || status=1
fi
exit $status
