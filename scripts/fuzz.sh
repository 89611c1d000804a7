#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a bounded time on its seed corpus. Usage: scripts/fuzz.sh [seconds-per-target]
# New inputs go to build/fuzz/corpus/<target>; crashes to fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
seconds=${1:-60}
san="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLIMAR_FUZZ=ON -DTALLIMAR_TESTS=OFF -DTALLIMAR_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz -j "$(nproc)"
mkdir -p fuzz/findings
status=0
for bin in build/fuzz/fuzz/*_fuzzer; do
  name=$(basename "$bin")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=""
  echo "== $name: $seconds s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=fuzz/findings/"$name"- "$work" $seeds 2>build/fuzz/"$name".log; then
    echo "FAILED: $name (see build/fuzz/$name.log)"
    tail -n 30 build/fuzz/"$name".log
    status=1
  fi
  grep -E '^stat::number_of_executed_units' build/fuzz/"$name".log || true
done
exit $status
