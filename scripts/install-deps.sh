#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and any further packages named on
# the command line, when they are missing (run as root, or through sudo).
# Usage: install-deps.sh [PACKAGE...]
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libwxgtk3.2-dev zlib1g-dev
          libgtest-dev libbenchmark-dev libxml2-utils groff-base clang libclang-rt-14-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
