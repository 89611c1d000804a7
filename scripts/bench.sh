#!/usr/bin/env bash
# Builds the default preset and runs the benchmarks; prints the table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
status=0
build/default/bench/tallimar_bench "$@" || status=$?
# A caller's 10 MB paste at the first questions: bytes back and CPU.
build/default/bench/tallimar_flood_bench || status=$?
# A busy evening: many doors given P together, system calls per key and per
# order (strace counts them; without it those rows say so), and the memory
# of an order sealed to ten recipients.
command -v strace >/dev/null || echo "bench.sh: strace is missing (apt-get install strace): no system-call rows" >&2
build/default/bench/tallimar_busy_bench || status=$?
exit "$status"
