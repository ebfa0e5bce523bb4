#!/usr/bin/env bash
# Builds the fuzz programs with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each one for SECONDS (default 15), several at once, starting from the seeds the
# project's own writers make (fuzz-seeds); what a run adds is in build-fuzz/fuzz/corpus/ until the
# next run. Fails when a program finds a crash (its input is left in build-fuzz/fuzz/crashes/), and
# when the code a program reached by the end of its run (libFuzzer's "cov", edges) is below the
# floor fuzz/coverage-floors.txt records for it: a program that no longer reaches the code it is
# meant to test fails, instead of reporting "no crash" for inputs that were turned away at the door.
# Each program's figure is printed with its floor.
#   scripts/fuzz.sh [SECONDS]
#   scripts/fuzz.sh --build DIR [SECONDS]   runs the fuzz programs of a build folder configured with
#                                           -DPARDLE_FUZZ=ON beside -DPARDLE_SANITIZE=ON (as the test
#                                           command's sanitizer pass is), building them there first
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=
if [ "${1:-}" = --build ]; then
  build=${2:?usage: scripts/fuzz.sh --build DIR [SECONDS]}
  shift 2
fi
seconds=${1:-15}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [--build DIR] [SECONDS]" >&2; exit 2 ;;
esac

jobs=$(nproc)
if [ -n "$build" ]; then
  grep -q '^PARDLE_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null || {
    echo "fuzz: $build is not configured with -DPARDLE_FUZZ=ON" >&2
    exit 2
  }
else
  build=build-fuzz
  # Each source compiled alone, with no precompiled header: a source that forgets an include fails
  # here, where the other builds' batches would hide it (about 100 s more on two cores, cold; for all
  # the sources, scripts/check-includes.sh).
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_FUZZ=ON -DPARDLE_WERROR=ON \
    -DPARDLE_BENCHMARKS=OFF -DPARDLE_PRECOMPILED_HEADERS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz-targets

work="$build/fuzz"
rm -rf "$work/seeds" "$work/logs" "$work/corpus"
mkdir -p "$work/seeds" "$work/logs" "$work/corpus" "$work/crashes"
ASAN_OPTIONS=detect_leaks=0 "$work/fuzz-seeds" "$work/seeds"

# "<program> <edges>" a line; "#" starts a comment.
declare -A floors=()
# The first figure of a program's line is its floor beside the sanitizer pass, the second on its own.
while read -r target beside own _; do
  case "$target" in '' | '#'*) continue ;; esac
  if [ "$build" = build-fuzz ]; then floors[$target]=$own; else floors[$target]=$beside; fi
done <fuzz/coverage-floors.txt

declare -A max_lens=()
targets=()
while read -r target max_len; do
  [ -n "$target" ] || continue
  targets+=("$target")
  max_lens[$target]=${max_len:-0}
done <"$work/targets.txt"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run() {
  local target=$1 max_len=$2 limit=()
  [ "$max_len" != 0 ] && limit=(-max_len="$max_len")
  mkdir -p "$work/corpus/$target" "$work/seeds/$target"
  "$work/$target" "${limit[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/$target-" "$work/corpus/$target" "$work/seeds/$target" \
    >"$work/logs/$target.log" 2>&1
}

status=0
declare -A pids=()
for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  # At most $jobs programs at once.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$target" "${max_lens[$target]}" &
  pids[$target]=$!
done
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    log="$work/logs/$target.log"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    # The last figure libFuzzer printed: the edges reached by the end of the run.
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
    floor=${floors[$target]:-}
    if [ -z "$floor" ]; then
      status=1
      echo "fuzz: $target FAILED: no coverage floor in fuzz/coverage-floors.txt (it reached ${edges:-?} edges)" >&2
    elif [ -z "$edges" ] || [ "$edges" -lt "$floor" ]; then
      status=1
      echo "fuzz: $target FAILED: it reached ${edges:-no} edges, below its floor of $floor (log: $log)" >&2
    else
      echo "fuzz: $target: no crash in ${seconds}s ($runs inputs, $edges edges reached, floor $floor)"
    fi
  else
    status=1
    echo "fuzz: $target FAILED (log: $work/logs/$target.log; inputs: $work/crashes/$target-*)" >&2
    grep -E 'ERROR: |runtime error|SUMMARY|^    #[0-9]+ ' "$work/logs/$target.log" | head -n 30 >&2 || true
  fi
done
exit $status
