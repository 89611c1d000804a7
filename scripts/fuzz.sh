#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a bounded time on its seed corpus.
# Usage: scripts/fuzz.sh [seconds-per-target] [target-name-pattern]
#   FUZZ_JOBS=n runs n targets side by side (default 1);
#   FUZZ_BUILD_DIR=dir builds elsewhere than build/fuzz.
# New inputs go to <build dir>/corpus/<target>; crashes to fuzz/findings/;
# the executions of each target to <build dir>/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
seconds=${1:-60}
pattern=${2:-}
jobs=${FUZZ_JOBS:-1}
out=${FUZZ_BUILD_DIR:-build/fuzz}
san="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLIMAR_FUZZ=ON -DTALLIMAR_TESTS=OFF -DTALLIMAR_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$out" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
mkdir -p fuzz/findings

run_one() {
  local bin=$1 name work seeds
  name=$(basename "$bin")
  work="$out"/corpus/$name
  mkdir -p "$work"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=""
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=fuzz/findings/"$name"- "$work" $seeds >"$out"/"$name".log 2>&1; then
    echo "ok" >"$out"/"$name".result
  else
    echo "FAILED" >"$out"/"$name".result
  fi
}

targets=()
for bin in "$out"/fuzz/*_fuzzer; do
  [ -z "$pattern" ] || [[ $(basename "$bin") == *$pattern* ]] || continue
  targets+=("$bin")
done
echo "== ${#targets[@]} targets, $seconds s each, $jobs at a time"
running=0
for bin in "${targets[@]}"; do
  rm -f "$out"/"$(basename "$bin")".result
  run_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
: >"$out"/summary.txt
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out"/"$name".log | tail -n 1)
  result=$(cat "$out"/"$name".result 2>/dev/null || echo FAILED)
  printf '%-22s %12s executions  %s\n' "$name" "${execs:-?}" "$result" | tee -a "$out"/summary.txt
  if [ "$result" != ok ]; then
    status=1
    echo "--- $name ($out/$name.log):"
    grep -E 'ERROR|FINDING|SUMMARY|Test unit written' "$out"/"$name".log | head -n 10 || true
  fi
done
exit $status
