#!/usr/bin/env bash
# The agent's processor use at rest: starts PardleAgent offscreen on a private session bus, with
# the load shown in its panel item (sampled every 3 s) or only the free space, lets it run for the
# given seconds (600 by default) after a first 5, and prints the share of one core it used.
# Usage: agent/bench/idle-agent.sh BUILD_FOLDER [SECONDS] [load|free-space]
set -euo pipefail
build=${1:?usage: idle-agent.sh BUILD_FOLDER [SECONDS] [load|free-space]}
seconds=${2:-600}
shown=${3:-load}
case "$shown" in
  load) showsLoad=true ;;
  free-space) showsLoad=false ;;
  *) echo "idle-agent.sh: shown is load or free-space, not $shown" >&2; exit 2 ;;
esac
agent=$(find "$build/Pardle.app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS" -name PardleAgent -type f)
identifier=$(awk '/<key>CFBundleIdentifier<\/key>/ { getline; gsub(/.*<string>|<\/string>.*/, ""); print; exit }' \
  "$build/Pardle.app/Contents/Info.plist")
identifier=${identifier:-org.pardle.Pardle}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config"
# The shared settings the application writes: whether the item shows the load.
cat > "$home/config/$identifier.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>menuBarShowsLoad</key><$showsLoad/></dict></plist>
PLIST
dbus-run-session -- env QT_QPA_PLATFORM=offscreen HOME="$home" XDG_DATA_HOME="$home/data" \
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" bash -c '
  "$0" & pid=$!
  sleep 5
  ticks=$(getconf CLK_TCK)
  start=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  sleep "$1"
  end=$(awk "{print \$14 + \$15}" /proc/$pid/stat)
  kill $pid; wait $pid || true
  awk -v used=$((end - start)) -v ticks="$ticks" -v s="$1" -v shown="$2" \
    "BEGIN { printf \"agent at rest (%s in the item): %.2f %% of one core over %d s\\n\", shown, 100 * used / ticks / s, s }"
' "$agent" "$seconds" "$shown"
