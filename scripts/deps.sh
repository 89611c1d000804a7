#!/usr/bin/env bash
# Installs the Debian packages that building, testing and trying the door need,
# when any is missing. Uses sudo when not run as root.
#   scripts/deps.sh          install what is missing
#   scripts/deps.sh --list   print the package list
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      python3 python3-pyte python3-pexpect faketime socat telnet tmux util-linux clang
      libclang-rt-14-dev ansilove groff-base libsodium-dev age lintian zlib1g-dev s-nail strace)
if [ "${1:-}" = "--list" ]; then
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
