#!/bin/sh
# Renders the welcome screen and the filled order form as PNG images from the
# door's real output: a scripted order runs through the end-to-end harness,
# the caller's screen is taken at the two moments, written out as plain ANSI
# (CP437 glyphs, one cursor position per row, colours as SGR) and drawn by
# ansilove. A third picture is a sysop's console attached with
# `tallimar --attach` mid-order, status rows included. Writes
# docs/images/welcome.png, order-form.png and attached-console.png (or into
# $PICTURES_DIR when set).
#
#   scripts/make-pictures.sh [BUILD-DIR]     (default: build)
set -eu

src=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=${1:-$src/build}
bin=${TALLIMAR_BIN:-$build/tallimar}
[ -x "$bin" ] || { echo "make-pictures: no door at $bin (build it, or set TALLIMAR_BIN)" >&2; exit 1; }
command -v ansilove >/dev/null || { echo "make-pictures: ansilove is not installed (Debian package ansilove)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallimar-pictures.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

TALLIMAR_BIN=$bin TALLIMAR_SOURCE_DIR=$src /usr/bin/python3 - "$work" <<'PY'
import os
import sys

sys.path.insert(0, os.path.join(os.environ["TALLIMAR_SOURCE_DIR"], "tests", "e2e"))
import console_tools
import ship_tools

work = sys.argv[1]
welcome, form = ship_tools.capture_screens()
attached = console_tools.capture_attached_console()
for name, rows in (("welcome", welcome), ("order-form", form), ("attached-console", attached)):
    with open(os.path.join(work, name + ".ans"), "wb") as f:
        f.write(ship_tools.ansi_of(rows))
PY

out=${PICTURES_DIR:-$src/docs/images}
mkdir -p -- "$out"
for name in welcome order-form attached-console; do
  ansilove -q -c 80 -o "$out/$name.png" "$work/$name.ans"
done
echo "make-pictures: wrote welcome.png, order-form.png and attached-console.png in $out"
