#!/usr/bin/env bash
# Builds the project and runs its main job as far as it exists: the node-table benchmarks.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target benchmarks
exec build/node-model/bench/node_model_bench "$@"
