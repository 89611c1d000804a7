#!/usr/bin/env bash
# Builds both presets (default: release with debug info; debug: ASan/UBSan) and
# runs the whole suite under each. Exits non-zero when anything fails or a
# test leaves anything in the temporary directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)
status=0
for preset in default debug; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # Each run gets an empty temporary directory of its own, which every test
  # must leave empty: scratch copies hold invented card data.
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tallimar-test.XXXXXX")
  TMPDIR=$tmp ctest --preset "$preset" -j "$jobs" || status=1
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "test.sh: the $preset tests left this behind in the temporary directory:" >&2
    ls -A "$tmp" >&2
    status=1
  fi
  rm -rf -- "$tmp"
done
exit $status
