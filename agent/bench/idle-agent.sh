#!/usr/bin/env bash
# The idle agent's processor use: starts PardleAgent offscreen on a private session bus (load off),
# lets it run for the given seconds (600 by default), and prints the share of one core it used.
# Usage: agent/bench/idle-agent.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
build=${1:?usage: idle-agent.sh BUILD_FOLDER [SECONDS]}
seconds=${2:-600}
agent=$(find "$build/Pardle.app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS" -name PardleAgent -type f)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
dbus-run-session -- env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" bash -c '
  "$0" & pid=$!
  sleep 5
  ticks=$(getconf CLK_TCK)
  start=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  sleep "$1"
  end=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  kill $pid; wait $pid || true
  awk -v used=$((end - start)) -v ticks="$ticks" -v s="$1" \
    "BEGIN { printf \"idle agent: %.4f %% of one core over %d s\\n\", 100 * used / ticks / s, s }"
' "$agent" "$seconds"
