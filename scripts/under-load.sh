#!/usr/bin/env bash
# The flakiness check: the whole suite RUNS times in a row (default 3) in
# both presets while stress-ng keeps the machine busy with twice as many CPU
# workers as it has cores. A test that waits for "quiet", or holds a real
# wait to a fixed limit, fails here where an idle machine passes it.
#   scripts/under-load.sh [RUNS] [JOBS]    JOBS: ctest's and the build's -j (default 4)
# Prints each run's result and the load average after it (a failed run's
# output is kept in build/under-load-runN-PRESET.log); exits non-zero
# when any run fails or leaves anything in its temporary directory.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v stress-ng >/dev/null ||
  { echo "under-load.sh: stress-ng is not installed (Debian package stress-ng)" >&2; exit 1; }
runs=${1:-3}
jobs=${2:-4}
for preset in default debug; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done
workers=$((2 * $(nproc)))
# Bounded on its own too, should this script be killed before its trap runs.
stress-ng --cpu "$workers" --timeout 4h --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
sleep 5  # the load average climbs for a while; the first run starts under it
status=0
for run in $(seq "$runs"); do
  for preset in default debug; do
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/tallimar-load.XXXXXX")
    log=$(mktemp "${TMPDIR:-/tmp}/tallimar-load-log.XXXXXX")
    start=$(date +%s)
    if TMPDIR=$tmp ctest --preset "$preset" -j "$jobs" >"$log" 2>&1; then
      result=passed
    else
      result=FAILED
      status=1
      grep -E '^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)' \
        "$log" >&2 || true
      cp -- "$log" "build/under-load-run$run-$preset.log"
      echo "under-load.sh: ctest's output is in build/under-load-run$run-$preset.log" >&2
    fi
    summary=$(grep -E 'tests passed' "$log" || echo "no summary")
    echo "run $run, $preset: $result ($summary) in $(($(date +%s) - start)) s;" \
      "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    if [ -n "$(ls -A "$tmp")" ]; then
      echo "under-load.sh: run $run ($preset) left this in its temporary directory:" >&2
      ls -A "$tmp" >&2
      status=1
    fi
    rm -rf -- "$tmp" "$log"
  done
done
exit "$status"
