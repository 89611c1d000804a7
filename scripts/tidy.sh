#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file of
# src/ and exits non-zero on any finding. A function named in
# scripts/tidy-exceptions may stay over the size and complexity limits; an
# exception that no longer matches a finding is itself a failure, so the list
# only shrinks.
#   scripts/tidy.sh              uses build/default/compile_commands.json
#   scripts/tidy.sh BUILD_DIR    uses BUILD_DIR/compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh lint
build=${1:-build/default}
if [ ! -f "$build/compile_commands.json" ]; then
  # Configuring is enough: clang-tidy reads the flags, not the objects.
  cmake --preset default >/dev/null
  build=build/default
fi
out=$(mktemp "${TMPDIR:-/tmp}/tallimar-tidy.XXXXXX")
trap 'rm -f -- "$out"' EXIT
find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet >"$out" 2>/dev/null || true

# Findings are "path:line:col: warning|error: message [check,...]". The size
# and complexity checks name the function as 'Name'; an exception is a line
# "path Name reason" in scripts/tidy-exceptions.
awk -v root="$PWD/" '
  FNR == NR {
    if ($0 ~ /^[[:space:]]*(#|$)/) next
    excepted[$1 " " $2] = 1
    next
  }
  /: (warning|error): / {
    line = $0
    sub("^" root, "", line)
    split(line, at, ":")
    if (line ~ /\[readability-function-(cognitive-complexity|size)/ &&
        match(line, /function '\''[^'\'']*'\''/)) {
      key = at[1] " " substr(line, RSTART + 10, RLENGTH - 11)
      if (key in excepted) { used[key] = 1; next }
    }
    print line
    found++
  }
  END {
    for (key in excepted) {
      if (!(key in used)) {
        print "scripts/tidy-exceptions: " key " is within the limits now; remove its line"
        found++
      }
    }
    if (found) { print "tidy: " found " finding(s)"; exit 1 }
    print "tidy: no findings"
  }
' scripts/tidy-exceptions "$out"
