#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks; prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/default/bench/tallimar_bench "$@"
