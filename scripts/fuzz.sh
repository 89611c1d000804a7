#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a bounded time on its seed corpus.
# Usage: scripts/fuzz.sh [seconds-per-target] [target-name-pattern]
#   FUZZ_JOBS=n runs n targets side by side (default 1).
# New inputs go to build/fuzz/corpus/<target>; crashes to fuzz/findings/;
# the executions of each target to build/fuzz/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
seconds=${1:-60}
pattern=${2:-}
jobs=${FUZZ_JOBS:-1}
san="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLIMAR_FUZZ=ON -DTALLIMAR_TESTS=OFF -DTALLIMAR_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz -j "$(nproc)"
mkdir -p fuzz/findings

run_one() {
  local bin=$1 name work seeds
  name=$(basename "$bin")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=""
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=fuzz/findings/"$name"- "$work" $seeds >build/fuzz/"$name".log 2>&1; then
    echo "ok" >build/fuzz/"$name".result
  else
    echo "FAILED" >build/fuzz/"$name".result
  fi
}

targets=()
for bin in build/fuzz/fuzz/*_fuzzer; do
  [ -z "$pattern" ] || [[ $(basename "$bin") == *$pattern* ]] || continue
  targets+=("$bin")
done
echo "== ${#targets[@]} targets, $seconds s each, $jobs at a time"
running=0
for bin in "${targets[@]}"; do
  rm -f build/fuzz/"$(basename "$bin")".result
  run_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
: >build/fuzz/summary.txt
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' build/fuzz/"$name".log | tail -n 1)
  result=$(cat build/fuzz/"$name".result 2>/dev/null || echo FAILED)
  printf '%-22s %12s executions  %s\n' "$name" "${execs:-?}" "$result" | tee -a build/fuzz/summary.txt
  if [ "$result" != ok ]; then
    status=1
    echo "--- $name (build/fuzz/$name.log):"
    grep -E 'ERROR|FINDING|SUMMARY|Test unit written' build/fuzz/"$name".log | head -n 10 || true
  fi
done
exit $status
