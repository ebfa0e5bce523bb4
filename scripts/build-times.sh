#!/usr/bin/env bash
# Measures the build as CI runs it: the wall time of a clean configure and build of both passes
# (the plain pass in build-times-plain/: everything; the sanitizer pass in build-times-sanitize/:
# only the tests that run under it), with 2 jobs and with one job per core, with the compiler cache
# disabled and enabled; then the 10 slowest translation units from Ninja's log and the time of the
# fuzz pass when there is one. Prints one table; the load average is printed beside it, since a busy
# machine stretches every figure.
#   scripts/build-times.sh                       every row
#   scripts/build-times.sh --jobs "2" --cache "off"
#                                                only some job counts and cache settings
#   scripts/build-times.sh --app [--jobs "2"]    only the application's folders: everything below
#                                                them built with the cache on, then the objects of
#                                                each `app-<folder>` target compiled again with the
#                                                cache off; prints each target's wall time and the
#                                                sum of its translation units' times
# "off" builds with CCACHE_DISABLE=1. "on" first builds once with the cache on (the "first" row:
# as warm as the cache already was), then measures again with the cache surely warm.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

jobs_list="2 $(nproc)"
caches="off on"
app_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs_list=$2; shift ;;
    --cache) caches=$2; shift ;;
    --app) app_only=1 ;;
    *) echo "usage: $0 [--app] [--jobs \"2 $(nproc)\"] [--cache \"off on\"]" >&2; exit 2 ;;
  esac
  shift
done

plain=build-times-plain
sanitize=build-times-sanitize
rows=()
slowest=""

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
minutes() { awk -v s="$1" 'BEGIN { printf "%d:%02d", s / 60, s % 60 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# pass <folder> <jobs> <cache> <target> <configure arguments...>: prints the seconds it took.
pass() {
  local folder=$1 jobs=$2 cache=$3 target=$4
  shift 4
  # ccache reads any value of CCACHE_DISABLE, "0" included, as an error, so "on" leaves it unset.
  local cache_env=(env -u CCACHE_DISABLE)
  [ "$cache" = off ] && cache_env=(env CCACHE_DISABLE=1)
  rm -rf "$folder"
  local start end
  start=$(seconds)
  "${cache_env[@]}" cmake -S . -B "$folder" -G Ninja "$@" >"$folder.log" 2>&1
  "${cache_env[@]}" cmake --build "$folder" -j "$jobs" --target "$target" >>"$folder.log" 2>&1 || {
    echo "build-times: the build in $folder failed; see $folder.log" >&2
    exit 1
  }
  end=$(seconds)
  elapsed "$start" "$end"
}

# row <label> <jobs> <cache>: both passes, clean.
row() {
  local label=$1 jobs=$2 cache=$3 before a b
  before=$(load)
  a=$(pass "$plain" "$jobs" "$cache" all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_WERROR=ON \
    -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON)
  b=$(pass "$sanitize" "$jobs" "$cache" sanitize-tests -DCMAKE_BUILD_TYPE=Debug -DPARDLE_SANITIZE=ON \
    -DPARDLE_BENCHMARKS=OFF -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=ON)
  rows+=("$(printf '| %-5s | %-14s | %9s | %9s | %9s | %-16s | %-16s |' "-j$jobs" "$label" \
    "$(minutes "$a")" "$(minutes "$b")" "$(minutes $((a + b)))" "$before" "$(load)")")
  echo "build-times: -j$jobs, cache $label: plain $(minutes "$a"), sanitizer $(minutes "$b")" >&2
}

# The slowest translation units of the plain pass just built (Ninja's log: start, end, mtime, output).
record_slowest() {
  [ -n "$slowest" ] && return
  slowest=$(awk -F'\t' '!/^#/ && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' \
    "$plain/.ninja_log" | sort -rn | head -n 10)
}

# app_pass <jobs>: the objects of each application folder's target, compiled again with the cache off.
app_pass() {
  local jobs=$1 folder=build-times-app target objects start end before
  rm -rf "$folder"
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_WERROR=ON -DPARDLE_LINE_TABLES=ON \
    -DPARDLE_UNITY_BUILD=ON >"$folder.log" 2>&1
  env -u CCACHE_DISABLE cmake --build "$folder" -j "$jobs" --target app-shell >>"$folder.log" 2>&1 || {
    echo "build-times: the build in $folder failed; see $folder.log" >&2
    exit 1
  }
  echo
  echo "The application's folders compiled with the cache off, -j$jobs, $(nproc) cores, $(date -u +'%Y-%m-%d %H:%M UTC'), at $(git rev-parse --short HEAD 2>/dev/null || echo "an exported tree")"
  echo
  echo "| target           | wall      | sum of units | units | load before      | load after       |"
  echo "|------------------|-----------|--------------|-------|------------------|------------------|"
  for target in app-core app-scan app-map app-inspector app-item-sheet app-cleanup app-snapshots app-applications \
    app-hubs app-history app-monitor app-settings app-panel-agent app-helper app-shell; do
    objects="$folder/app/${target#app-}/CMakeFiles/$target.dir"
    find "$objects" -name '*.o' -delete
    before=$(load)
    start=$(seconds)
    env CCACHE_DISABLE=1 cmake --build "$folder" -j "$jobs" --target "$target" >>"$folder.log" 2>&1
    end=$(seconds)
    # Each unit's newest entry in Ninja's log (start, end, mtime, output).
    awk -F'\t' -v dir="${objects#"$folder"/}/" -v wall="$(minutes "$(elapsed "$start" "$end")")" \
      -v target="$target" -v before="$before" -v after="$(load)" '
      !/^#/ && index($4, dir) == 1 && $4 ~ /\.o$/ { t[$4] = ($2 - $1) / 1000 }
      END { for (o in t) { sum += t[o]; n++ }
            printf "| %-16s | %9s | %12.0f | %5d | %-16s | %-16s |\n", target, wall, sum, n, before, after }' \
      "$folder/.ninja_log"
  done
}

if [ "$app_only" = 1 ]; then
  app_pass "${jobs_list%% *}"
  exit 0
fi

for cache in $caches; do
  if [ "$cache" = on ]; then
    first=1
    for jobs in $jobs_list; do
      if [ "$first" = 1 ]; then row "on, first" "$jobs" on; first=0; fi
      row "on, warm" "$jobs" on
    done
  else
    for jobs in $jobs_list; do
      row off "$jobs" off
      record_slowest
    done
  fi
done
record_slowest

fuzz="no fuzz pass (scripts/fuzz.sh is absent)"
if [ -f scripts/fuzz.sh ]; then
  start=$(seconds)
  if bash scripts/fuzz.sh >build-times-fuzz.log 2>&1; then status=passed; else status=failed; fi
  fuzz="fuzz pass ($status): $(minutes "$(elapsed "$start" "$(seconds)")") (log in build-times-fuzz.log)"
fi

echo
echo "Clean configure and build, $(nproc) cores, $(date -u +'%Y-%m-%d %H:%M UTC')"
echo
echo "| jobs  | compiler cache | plain     | sanitizer | both      | load before      | load after       |"
echo "|-------|----------------|-----------|-----------|-----------|------------------|------------------|"
printf '%s\n' "${rows[@]}"
echo
echo "The 10 slowest translation units (seconds, plain pass):"
echo "$slowest"
echo
echo "$fuzz"
