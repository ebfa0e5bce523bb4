#!/usr/bin/env bash
# Builds the test programs of a build folder a group at a time and runs each group with CTest
# (each program as one test, PARDLE_TESTS_BY_PROGRAM), then removes the programs of the group that
# passed: a sanitizer's test programs link most of the project each (up to 250 MB), and all of them
# at once would take some 13 GB. A program that failed stays for a look; building it again is one
# link. What a group's programs use is built with the group.
#   scripts/test-in-groups.sh BUILD LIST LABEL JOBS TIMEOUT [GROUP]
#     LIST: the file CMake wrote with one "<test program> <its file>" a line (<label>-programs.txt)
#     GROUP: programs per group (default 16)
# Exits non-zero when a build or a test failed; the environment reaches the tests (the sanitizers'
# options).
set -euo pipefail
build=$1 list=$2 label=$3 jobs=$4 timeout=$5 group=${6:-16}
names=()
declare -A files=()
while read -r name file; do
  [ -n "$name" ] || continue
  names+=("$name")
  files[$name]=$file
done <"$list"
[ ${#names[@]} -gt 0 ] || { echo "test-in-groups: no test programs in $list" >&2; exit 1; }

status=0
for ((first = 0; first < ${#names[@]}; first += group)); do
  chosen=("${names[@]:first:group}")
  cmake --build "$build" -j "$jobs" --target "${chosen[@]}" || { status=1; continue; }
  pattern="^($(IFS='|'; echo "${chosen[*]}"))\$"
  if (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout "$timeout" -L "$label" -R "$pattern"); then
    for name in "${chosen[@]}"; do rm -f "${files[$name]}"; done
  else
    status=1
    # Only the programs that failed stay.
    failed=$(cd "$build" && ctest --rerun-failed -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p' || true)
    for name in "${chosen[@]}"; do
      grep -qx "$name" <<<"$failed" || rm -f "${files[$name]}"
    done
  fi
done
exit $status
