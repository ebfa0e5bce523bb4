#!/usr/bin/env bash
# The catalog of the texts people read: runs lupdate over the programs' sources (not their tests,
# benchmarks or fuzz programs) and the texts of the rules catalog, into translations/pardle_en.ts,
# the English catalog every translation starts from.
#   scripts/translations.sh            brings translations/pardle_en.ts up to date
#   scripts/translations.sh --check    fails, naming the texts, when it is not up to date
#   scripts/translations.sh --ts FILE  writes the catalog to FILE instead (a translation's file is
#                                      updated in place, keeping what is translated)
#   scripts/translations.sh --list [PATH...]  prints every text found in the sources under PATH
# Texts are found in calls of trText, trFormat, textKey, PARDLE_TR_NOOP (support/Translation.h), tr,
# QCoreApplication::translate and QT_TRANSLATE_NOOP.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

lupdate=${PARDLE_LUPDATE:-}
if [ -z "$lupdate" ]; then
  for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)" "$(command -v lupdate || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then lupdate=$candidate; break; fi
  done
fi
[ -n "$lupdate" ] || { echo "translations: lupdate not found (install qt6-l10n-tools: scripts/setup.sh)" >&2; exit 2; }

mode=write
target=translations/pardle_en.ts
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --check) mode=check ;;
    --ts) target=${2:?}; shift ;;
    --list) mode=list ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) paths+=("$1") ;;
  esac
  shift
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources people's texts are written in: every program and library, not what tests them.
sources() {
  if [ ${#paths[@]} -gt 0 ]; then
    find "${paths[@]}" -type f \( -name '*.cpp' -o -name '*.h' \)
  elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.h'
  else
    find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||'
  fi | grep -Ev '(^|/)(tests|bench|fuzz|testing|build[^/]*)/' | sort
}
sources >"$work/files"
if [ "$mode" != list ] && [ ${#paths[@]} -eq 0 ]; then
  python3 scripts/rule-texts.py rules-catalog >"$work/RuleTexts.cpp"
  echo "$work/RuleTexts.cpp" >>"$work/files"
fi

# lupdate's warnings, less those about code it need not understand (the standard library's classes
# and the hash specialisations), are printed; the check fails on any: a tr() in a class without
# Q_OBJECT, or one whose class lupdate can't place, would look its text up in a context the
# catalog does not have.
run_lupdate() {
  "$lupdate" -silent -I "$top" -no-obsolete -locations none -no-ui-lines -source-language en \
    -tr-function-alias translate+=trText,translate+=trFormat,QT_TRANSLATE_NOOP+=PARDLE_TR_NOOP,QT_TRANSLATE_NOOP+=textKey \
    @"$work/files" -ts "$1" 2>"$work/warnings"
  grep -Ev "Qualifying with unknown namespace/class ::std|Ignoring definition of undeclared qualified class" \
    "$work/warnings" >"$work/shown" || true
  cat "$work/shown" >&2
  [ ! -s "$work/shown" ]
}

case $mode in
  list)
    run_lupdate "$work/found.ts" || true
    python3 - "$work/found.ts" <<'PY'
import sys, xml.etree.ElementTree as ET
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        print(f"{name}\t{message.findtext('source')}")
PY
    ;;
  write)
    [ -f "$target" ] || printf '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="en" sourcelanguage="en">\n</TS>\n' >"$target"
    run_lupdate "$target" || true
    ;;
  check)
    cp "$target" "$work/current.ts"
    warned=0
    run_lupdate "$work/current.ts" || warned=1
    # lupdate reads a \u escape with more than its four hex digits ("\u201Cdocker" as U+201CD…),
    # so the catalog's key would not be the text the program asks for: split such a literal.
    if grep -nE '(trText|trFormat|textKey|translate|tr|PARDLE_TR_NOOP|QT_TRANSLATE_NOOP)\(.*\\u[0-9A-Fa-f]{4}[0-9A-Fa-f]' \
      $(cat "$work/files") >&2; then
      echo "translations: a \\u escape above runs into a hex digit; end the literal after it (\"\\u201C\" \"docker\")" >&2
      warned=1
    fi
    if [ "$warned" = 1 ]; then
      echo "translations: lupdate could not place the texts above in their contexts" >&2
      exit 1
    fi
    if ! cmp -s "$target" "$work/current.ts"; then
      echo "translations: $target is not up to date with the sources (scripts/translations.sh writes it):" >&2
      diff "$target" "$work/current.ts" | grep -E '^[<>] +<source>' | head -40 >&2 || true
      exit 1
    fi
    ;;
esac
