#!/usr/bin/env bash
# Builds the Debian package from the default preset and checks it with
# lintian -I: any error or warning fails, except those about the maintainer
# address, which the packager sets (-DTALLIMAR_MAINTAINER="Name <address>"),
# and so does any hardening tag, whatever its level.
#   scripts/lint-package.sh          build, check, remove the package again
#   scripts/lint-package.sh DIR      leave the package in DIR
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

if [ $# -ge 1 ]; then
  out=$1
  mkdir -p -- "$out"
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/tallimar-deb.XXXXXX")
  trap 'rm -rf -- "$out"' EXIT
fi
out=$(cd -- "$out" && pwd)
(cd build/default && cpack -G DEB --config CPackConfig.cmake -B "$out" >/dev/null)

address_tags=bogus-mail-host,bogus-mail-host-in-debian-changelog,malformed-contact,no-phrase
address_tags+=,root-in-contact,mail-address-loops-or-bounces
# Both packages of one cpack run: the door's and the framework's for door authors.
lint_one() {
  local deb=$1 status=0 report lint_tmp
  echo "lintian -I $(basename "$deb"):"
  # lintian leaves a cache file in its temporary directory: one of its own.
  lint_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tallimar-lintian.XXXXXX")
  report=$(TMPDIR=$lint_tmp lintian -I --fail-on error,warning --suppress-tags "$address_tags" \
    "$deb" 2>&1) || status=$?
  rm -rf -- "$lint_tmp"
  printf '%s\n' "$report" | grep -v '^running with root privileges' || true
  [ "$status" -eq 0 ] || return "$status"
  if printf '%s\n' "$report" | grep -q ': hardening-'; then
    echo "lint-package: the binary lacks some of Debian's hardening (tags above)" >&2
    return 1
  fi
  echo "lint-package: no error, warning or hardening tag (maintainer address: $(dpkg-deb -f "$deb" Maintainer))"
}
status=0
for name in tallimar libgatewright-dev; do
  deb=$(find "$out" -maxdepth 1 -name "${name}_*.deb" -print -quit)
  [ -n "$deb" ] || { echo "lint-package: cpack made no $name package in $out" >&2; exit 1; }
  lint_one "$deb" || status=$?
done
exit "$status"
