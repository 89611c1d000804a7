#!/usr/bin/env bash
# Try the door: builds it, copies the example files to a scratch directory and
# runs a local order there in this terminal (the "LOCAL" switch: you are the
# caller, at the sysop's keyboard). Afterwards it prints the ledger line and the
# notification that a processed order leaves behind, says where the scratch
# directory is (it holds the order, with the card data typed) and removes it
# when you say so. The terminal needs a window of at least 80 x 24.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh try
# The door alone, in a build directory of its own: the presets build the tests
# too, whose packages trying the door does not need (scripts/deps.sh test).
# The flags are the default preset's.
cmake -S . -B build/try -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Os -g -DNDEBUG" -DTALLIMAR_TESTS=OFF -DTALLIMAR_BENCH=OFF >/dev/null
cmake --build build/try --target tallimar

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tallimar-try.XXXXXX")"
cp examples/tallimar.cfg examples/tallimar.scr examples/subscrib.lst "$scratch"/
echo "Scratch directory (the order you place is kept there): $scratch"

status=0
(cd "$scratch" && "$root/build/try/tallimar" tallimar.cfg LOCAL) || status=$?

echo
if [ -f "$scratch/BBSTALLY.TLY" ]; then
  echo "Ledger line (BBSTALLY.TLY):"
  cat "$scratch/BBSTALLY.TLY"
else
  echo "No order was recorded (no BBSTALLY.TLY)."
fi
if [ -f "$scratch/lastcall.tly" ]; then
  echo
  echo "Notification (lastcall.tly):"
  cat "$scratch/lastcall.tly"
fi
if [ -f "$scratch/GATEWR.ERR" ]; then
  echo
  echo "Error log (GATEWR.ERR):"
  cat "$scratch/GATEWR.ERR"
fi
echo
if [ -f "$scratch/BBSTALLY.TLY" ]; then
  echo "The scratch directory $scratch holds this order, card data included."
else
  echo "The scratch directory $scratch holds the door's files from this run."
fi
answer=n
if [ -t 0 ]; then
  read -r -p "Remove it now? [Y/n] " answer || answer=n
  answer=${answer:-y}
fi
case $answer in
  [yY]*)
    rm -rf -- "$scratch"
    echo "Removed $scratch."
    ;;
  *) echo "Kept. Remove it later with: rm -r $scratch" ;;
esac
exit "$status"
