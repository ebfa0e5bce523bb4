#!/usr/bin/env bash
# Builds and runs every test: the programs as the package builds them and the tests that run only
# there (labelled "unit") in build/; the package made from that folder, checked with lintian, then
# installed, checked, booted and purged on a clean Debian 12 root (scripts/package.sh,
# scripts/check-package.sh); every test marked for the sanitizer pass (all the others) under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/, where each source is compiled
# alone; each fuzz program for 15 seconds (scripts/fuzz.sh, built beside the sanitizer pass); that
# every source of the tree was compiled alone in a pass (scripts/compiled-alone.py); last, those
# marked THREADS under ThreadSanitizer (scripts/tsan.sh, in build-tsan/). Each test is compiled and run
# once, in the pass that suits it; a developer's own build (`cmake --build build`, `ctest`) builds
# and runs the whole suite. Each step's wall time, processor time and disk (in use before it and at
# its peak, and what the build folders take at its end and peak) are printed as it ends
# ("test.sh: <step> <m:ss> wall, <m:ss> processor, disk ..."), and all of them at the end.
#   scripts/test.sh               everything
#   scripts/test.sh --no-sanitize the checks, the plain pass and the package step; the plain pass
#                                 then builds and runs every test
#   scripts/test.sh --no-tsan     all but the ThreadSanitizer pass
#   scripts/test.sh --no-fuzz     all but the fuzz step
#   scripts/test.sh --no-package  all but the package step
#   scripts/test.sh -R <regex>    only tests whose name matches (both passes; the fuzz step runs whole)
# Without -R each test program runs as one test of CTest (its name is the program's); with it, every
# test is a test of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

sanitize=1
tsan=1
fuzz=1
package=1
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-sanitize) sanitize=0; tsan=0; fuzz=0 ;;
    --no-tsan) tsan=0 ;;
    --no-fuzz) fuzz=0 ;;
    --no-package) package=0 ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done

jobs=$(nproc)
status=0
# Each test program runs whole, as one test (a process start for each of 2,000 tests costs a quarter
# of the sanitizer pass); asked for tests by name, the passes list every test on its own again.
by_program=ON
[ ${#ctest_args[@]} -eq 0 ] || by_program=OFF
times=()

# step <name> <command...>: runs the command, prints its wall time, the processor time of all it ran
# (user and system, which a busy machine stretches less than the wall time) and the disk in use
# before it and at its peak (sampled every 5 s); fails as it does. A step that fails says why in its
# line when its command wrote a reason, one line, to the file PARDLE_STEP_REASON names.
step() {
  local name=$1 start=$SECONDS before after code=0 disk_before peak_file sampler reason_file
  shift
  reason_file=$(mktemp)
  before=$(cpu_seconds)
  disk_before=$(disk_used)
  peak_file=$(mktemp)
  echo "$disk_before $(folders_used)" >"$peak_file"
  (
    read -r peak folders_peak <"$peak_file"
    while sleep 5; do
      used=$(disk_used)
      folders=$(folders_used)
      [ "$used" -le "$peak" ] || peak=$used
      [ "$folders" -le "$folders_peak" ] || folders_peak=$folders
      echo "$peak $folders_peak" >"$peak_file"
    done
  ) &
  sampler=$!
  PARDLE_STEP_REASON=$reason_file "$@" || code=$?
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  after=$(cpu_seconds)
  local line peak folders_peak folders
  read -r peak folders_peak <"$peak_file"
  rm -f "$peak_file"
  folders=$(folders_used)
  [ "$folders" -le "$folders_peak" ] || folders_peak=$folders
  line=$(awk -v n="$name" -v w=$((SECONDS - start)) -v c="$(awk -v a="$before" -v b="$after" 'BEGIN { print b - a }')" \
    -v d="$disk_before" -v p="$peak" -v f="$folders" -v fp="$folders_peak" \
    'BEGIN { printf "%-16s %3d:%02d wall, %4d:%02d processor, disk %5.1f GB, peak %5.1f GB, build folders %4.1f GB, peak %4.1f GB", n, w / 60, w % 60, c / 60, c % 60, d / 1024, p / 1024, f / 1024, fp / 1024 }')
  if [ "$code" != 0 ]; then
    if [ -s "$reason_file" ]; then line="$line (failed: $(head -n 1 "$reason_file"))"; else line="$line (failed)"; fi
  fi
  rm -f "$reason_file"
  echo "test.sh: $line" >&2
  times+=("$line")
  return "$code"
}
# The disk space in use on the checkout's file system, in MiB; and what the checkout's build folders
# take of it (the figure of this run alone where other work shares the file system; the compiler
# cache is outside them).
disk_used() { df -B1M --output=used "$top" | tail -n 1 | tr -d ' '; }
folders_used() {
  local folders=("$top"/build "$top"/build-*)
  du -smc "${folders[@]}" 2>/dev/null | tail -n 1 | cut -f 1
}
# The user and system seconds of the programs this shell has run and waited for (with theirs).
ticks=$(getconf CLK_TCK)
cpu_seconds() { awk -v t="$ticks" '{ sub(/^.*\) /, ""); print ($14 + $15) / t }' "/proc/$$/stat"; }

# The architecture page's target graph must match the build's, and every source must be formatted
# with the repository's style (scripts/format.sh --write formats them). The architecture's rules:
# modules in layers, no Qt below the programs, and only platform/ calls the system
# (scripts/check-platform-boundary.sh lists what is not moved yet). The English catalog of the texts
# must hold every text of the sources (scripts/translations.sh writes it; the build does too).
checks() {
  local code=0
  bash scripts/architecture-graph.sh --check || code=1
  bash scripts/check-architecture.sh || code=1
  bash scripts/tests/architecture-checks.sh || code=1
  bash scripts/format.sh --check || code=1
  bash scripts/translations.sh --check || code=1
  return $code
}
step checks checks || status=1

# Without the sanitizer pass (--no-sanitize) the plain pass builds and runs every test itself.
plain_target=unit-tests
plain_label=(-L unit)
if [ "$sanitize" = 0 ]; then
  plain_target=all
  plain_label=()
fi
# Warnings are errors in every pass: the plain pass compiles the product with g++ as the README and
# the package build it (RelWithDebInfo, Debian's hardening flags), the sanitizer pass the product,
# every test and every benchmark with clang, each source alone. The plain pass compiles in batches:
# the sanitizer pass compiles each of its sources alone too (without it, --no-sanitize, only the
# library modules are batched).
plain_unity=ON
[ "$sanitize" = 1 ] || plain_unity=LIBRARIES
plain_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_WERROR=ON -DPARDLE_LINE_TABLES=ON \
    -DPARDLE_UNITY_BUILD=$plain_unity -DPARDLE_TESTS_BY_PROGRAM=$by_program >/dev/null &&
    cmake --build build -j "$jobs" --target "$plain_target"
}
plain_tests() {
  (cd build && ctest --output-on-failure -j "$jobs" --timeout 300 ${plain_label[@]+"${plain_label[@]}"} \
    ${ctest_args[@]+"${ctest_args[@]}"})
}
# A build that fails ends the run, as before any test.
step plain-build plain_build || exit 1
step plain-tests plain_tests || status=1

# The package step: the package from the plain pass's build (scripts/package.sh: lintian included),
# installed, checked, booted and purged on a clean Debian 12 root (scripts/check-package.sh).
if [ "$package" = 1 ]; then
  package_step() {
    bash scripts/package.sh --build build &&
      bash scripts/check-package.sh --build build build/pardle_*_"$(dpkg --print-architecture)".deb
  }
  step package package_step || status=1
fi

if [ "$sanitize" = 1 ]; then
  # clang compiles the instrumented code in about half of g++'s time. (A folder an older run
  # configured with g++ is made anew: CMake cannot change a folder's compiler.)
  fuzz_build=OFF
  [ "$fuzz" = 0 ] || fuzz_build=ON
  sanitize_configure() {
    if [ -f build-sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build-sanitize/CMakeCache.txt; then
      rm -rf build-sanitize
    fi
    # Each source alone, no batches: a source that uses a name only a batch neighbour gives fails
    # here. The fuzz programs are configured here too (the fuzz step builds them): the libraries they
    # use are compiled once for both. The benchmarks are compiled (not linked, not run).
    CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPARDLE_SANITIZE=ON -DPARDLE_WERROR=ON \
      -DPARDLE_BENCHMARKS=ON -DPARDLE_LINE_TABLES=ON -DPARDLE_UNITY_BUILD=OFF -DPARDLE_TESTS_BY_PROGRAM=$by_program \
      -DPARDLE_FUZZ=$fuzz_build >/dev/null
  }
  # Every object of the folder first, each source alone: the sources of the sanitizer pass's tests
  # and of all they use, and those that only need compiling alone here (the benchmarks' and the
  # picture programs', and the plain pass's programs and tests, which it compiles in batches): no
  # program is linked that no test of the pass runs. One build of them all keeps both cores busy
  # until the last object, where a build for each group of test programs waited on its slowest; a
  # source that does not compile leaves the others compiled (-k 0), so each that fails is listed.
  sanitize_objects() {
    local objects
    mapfile -t objects < <(cd build-sanitize && ninja -t targets all | sed -n 's|^\([^:]*\.o\): .*|\1|p')
    [ ${#objects[@]} -gt 0 ] || { echo "test.sh: build-sanitize names no object to build" >&2; return 1; }
    (cd build-sanitize && ninja -k 0 -j "$jobs" "${objects[@]}")
  }
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt"
  if [ "$by_program" = ON ]; then
    # The test programs a group at a time, each group run and the programs that passed removed
    # (scripts/test-in-groups.sh): all of them at once would take some 13 GB of disk.
    sanitize_pass() {
      local code=0
      sanitize_configure || return 1
      sanitize_objects || code=1
      bash scripts/test-in-groups.sh build-sanitize build-sanitize/sanitize-programs.txt sanitize "$jobs" 600 || code=1
      return $code
    }
  else
    sanitize_pass() {
      sanitize_configure && sanitize_objects && cmake --build build-sanitize -j "$jobs" --target sanitize-tests &&
        (cd build-sanitize && ctest --output-on-failure -j "$jobs" --timeout 600 -L sanitize ${ctest_args[@]+"${ctest_args[@]}"})
    }
  fi
  step sanitize sanitize_pass || status=1
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi

# The fuzz step: every fuzz program for 15 seconds on the project's own seeds; a crash fails the run.
# It runs the programs of the sanitizer pass's folder, where each source of the libraries they use is
# compiled alone without the precompiled headers, so a library source that forgets an include fails it.
if [ "$fuzz" = 1 ]; then
  step fuzz bash scripts/fuzz.sh --build build-sanitize 15 || status=1
fi

# Every source of the tree was compiled alone in one of the passes (the fuzz programs' in the fuzz
# step): none compiles only in a batch.
if [ "$sanitize" = 1 ]; then
  excepted=()
  [ "$fuzz" = 1 ] || excepted=(--except fuzz)
  step alone python3 scripts/compiled-alone.py ${excepted[@]+"${excepted[@]}"} build build-sanitize || status=1
fi

if [ "$tsan" = 1 ]; then
  step tsan bash scripts/tsan.sh ${ctest_args[@]+"${ctest_args[@]}"} || status=1
fi

echo "test.sh: what each step took ($jobs jobs):" >&2
printf '  %s\n' "${times[@]}" >&2
exit $status
