#!/usr/bin/env bash
# The fuzz smoke for CI: every fuzz target for a few seconds on its seed corpus
# with the sanitizers on, the targets side by side on the machine's cores.
# Fails when any target finds a crash, a hang or a broken invariant.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_JOBS=${FUZZ_JOBS:-$(nproc)} exec scripts/fuzz.sh "${1:-10}"
