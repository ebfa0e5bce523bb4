#!/usr/bin/env bash
# Builds the fuzz programs with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each one for SECONDS (default 15), several at once, starting from the seeds the
# project's own writers make (fuzz-seeds); what a run adds is in build-fuzz/fuzz/corpus/ until the
# next run. Fails when a program finds a crash; its input is left in build-fuzz/fuzz/crashes/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-15}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

jobs=$(nproc)
build=build-fuzz
# Each source compiled alone, with no precompiled header: a source that forgets an include fails
# here, where the other builds' batches would hide it (about 100 s more on two cores, cold; for all
# the sources, scripts/check-includes.sh).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_FUZZ=ON -DPARDLE_WERROR=ON \
  -DPARDLE_BENCHMARKS=OFF -DPARDLE_PRECOMPILED_HEADERS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz-targets

work="$build/fuzz"
rm -rf "$work/seeds" "$work/logs" "$work/corpus"
mkdir -p "$work/seeds" "$work/logs" "$work/corpus" "$work/crashes"
ASAN_OPTIONS=detect_leaks=0 "$work/fuzz-seeds" "$work/seeds"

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
for target in "${!pids[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/logs/$target.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $target: no crash in ${seconds}s ($runs inputs)"
  else
    status=1
    echo "fuzz: $target FAILED (log: $work/logs/$target.log; inputs: $work/crashes/$target-*)" >&2
    grep -E 'ERROR: |runtime error|SUMMARY|^    #[0-9]+ ' "$work/logs/$target.log" | head -n 30 >&2 || true
  fi
done
exit $status
