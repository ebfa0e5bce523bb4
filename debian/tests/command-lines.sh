#!/bin/sh
# The programs' command lines as a person meets them without a display: each answers --help (its
# usage, status 0) and --version and -V (its name and VERSION alone, status 0); Pardle and PardleAgent
# started with no display say so in one line that names the variables and pardle-scan, and exit
# with status 1 before Qt is loaded. Runs with no display in the environment.
#   command-lines.sh PARDLE PARDLE_AGENT PARDLE_SCAN PARDLE_HELPER VERSION
set -eu
[ $# -eq 5 ] || { echo "usage: command-lines.sh PARDLE PARDLE_AGENT PARDLE_SCAN PARDLE_HELPER VERSION" >&2; exit 2; }
version=$5
failed=0
fail() { echo "command-lines: $*" >&2; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display, no session bus and a home of its own; nothing of the caller's environment.
run() { env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 "$@" >"$work/out" 2>"$work/err"; }

for pair in "Pardle:$1" "PardleAgent:$2" "pardle-scan:$3" "PardleHelper:$4"; do
  name=${pair%%:*} program=${pair#*:}
  if run "$program" --help; then
    head -n 1 "$work/out" | grep -q "^Usage: $name" || fail "$name --help printed: $(head -n 1 "$work/out")"
    [ ! -s "$work/err" ] || fail "$name --help wrote to standard error: $(cat "$work/err")"
  else
    fail "$name --help exited with $?: $(cat "$work/err")"
  fi
  for option in --version -V; do
    if run "$program" "$option"; then
      [ "$(cat "$work/out")" = "$name $version" ] || fail "$name $option printed '$(cat "$work/out")', not '$name $version'"
    else
      fail "$name $option exited with $?: $(cat "$work/err")"
    fi
  done
done

for pair in "Pardle:$1" "PardleAgent:$2"; do
  name=${pair%%:*} program=${pair#*:}
  code=0
  run "$program" || code=$?
  [ "$code" = 1 ] || fail "$name without a display exited with $code, not 1: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name without a display wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$name without a display did not say so in one line: $(cat "$work/err")"
  for word in DISPLAY WAYLAND_DISPLAY pardle-scan; do
    grep -q "$word" "$work/err" || fail "$name without a display does not name $word: $(cat "$work/err")"
  done
done
[ "$failed" = 0 ] && echo "command-lines: the four programs answer --help, --version and -V; Pardle and PardleAgent name the missing display"
exit "$failed"
