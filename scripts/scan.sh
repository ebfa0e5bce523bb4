#!/usr/bin/env bash
# Builds the project's scanner and scans a folder: the home folder by default, or the path given.
# Prints the totals, counts, issues, duration and entries per second, with progress on standard
# error while it runs. Options: --json (one JSON object with entries, allocated, logical, issues,
# seconds, ...), --threads N, --quiet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh --build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target pardle-scan >/dev/null
exec build/scanner/cli/pardle-scan "$@"
