#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when any is missing.
# Uses sudo when not run as root.
#   scripts/deps.sh [PURPOSE...]          install what is missing (default: all)
#   scripts/deps.sh --list [PURPOSE...]   print the package list (default: all)
# PURPOSE is one of:
#   try      build the door and run it (scripts/try.sh)
#   test     the whole suite in both presets (scripts/test.sh)
#   package  the Debian package and lintian (scripts/lint-package.sh)
#   fuzz     the fuzz targets with clang (scripts/fuzz.sh, the fuzz smoke)
#   bench    the benchmarks, built in the default preset (scripts/bench.sh)
#   lint     clang-tidy over the sources (scripts/tidy.sh)
#   all      every list above (a workstation for working on the door)
set -euo pipefail

# Building and running the door: a compiler, CMake, Ninja and libsodium.
try=(build-essential cmake ninja-build pkg-config libsodium-dev)
# What configuring the presets needs beyond that: they build the unit tests
# (GoogleTest; zlib reads the age test kit's files).
unit=(libgtest-dev libgmock-dev zlib1g-dev)
# The suite: Python with pyte and pexpect for the end-to-end tests, and the
# tools they drive: faketime, socat and telnet (the telnet demo), util-linux
# (prlimit, setpriv), age (sealing round trips), s-nail (the mail recipe),
# groff (the manual pages), ansilove (the README's pictures), nodejs
# (the ENiGMA½ recipe against its stand-in) and strace (kills at each system
# call of --seal-ledger).
test=("${try[@]}" "${unit[@]}" python3 python3-pyte python3-pexpect
      faketime socat telnet util-linux age s-nail groff-base ansilove nodejs strace)
# The .deb is made by CPack from the default preset, then read by lintian.
package=("${try[@]}" "${unit[@]}" lintian)
# The fuzz targets are clang's libFuzzer builds with the sanitizers.
fuzz=("${try[@]}" clang libclang-rt-14-dev)
# The benchmarks are built with the default preset; strace counts the
# system calls of an order.
bench=("${try[@]}" "${unit[@]}" strace)
# The lint gate reads the default preset's compile commands.
lint=("${try[@]}" "${unit[@]}" clang-tidy)

# The packages of the purposes named, each once, in order.
packages_for() {
  local purpose p seen=" "
  local -a names
  for purpose in "$@"; do
    case $purpose in
      try) names=("${try[@]}") ;;
      test) names=("${test[@]}") ;;
      package) names=("${package[@]}") ;;
      fuzz) names=("${fuzz[@]}") ;;
      bench) names=("${bench[@]}") ;;
      lint) names=("${lint[@]}") ;;
      all) names=("${test[@]}" "${package[@]}" "${fuzz[@]}" "${bench[@]}" "${lint[@]}") ;;
      *)
        echo "deps.sh: no such purpose: $purpose (try, test, package, fuzz, bench, lint, all)" >&2
        exit 2
        ;;
    esac
    for p in "${names[@]}"; do
      case $seen in *" $p "*) continue ;; esac
      seen+="$p "
      printf '%s\n' "$p"
    done
  done
}

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || set -- all
packages_for "$@" >/dev/null  # an unknown purpose ends the script here
mapfile -t pkgs < <(packages_for "$@")
if $list; then
  echo "${pkgs[@]}"
  exit 0
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
