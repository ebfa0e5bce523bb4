#!/usr/bin/env bash
# Checks or applies the repository's .clang-format to every C++ file git knows of.
#   scripts/format.sh --check [clang-format]   fails, naming the files, when one differs
#   scripts/format.sh --write [clang-format]   rewrites them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:---check}
tool=${2:-clang-format}
mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0
case "$mode" in
  --check)
    if ! "$tool" --dry-run --Werror "${files[@]}" 2>/dev/null; then
      "$tool" --dry-run "${files[@]}" 2>&1 | grep ': warning: ' | cut -d: -f1 | sort -u |
        sed 's/^/format-check: not formatted: /' >&2
      echo "format-check: run scripts/format.sh --write (or cmake --build build --target format)" >&2
      exit 1
    fi ;;
  --write) "$tool" -i "${files[@]}" ;;
  *) echo "usage: $0 --check|--write [clang-format]" >&2; exit 2 ;;
esac
