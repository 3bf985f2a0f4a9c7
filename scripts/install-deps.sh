#!/usr/bin/env bash
# Installs the Debian packages that are missing (run as root, or through sudo): what building and
# running need, with --build-only nothing more; otherwise also the tools of the tests, the
# benchmark and the fuzzer; and any further packages named on the command line.
# Usage: install-deps.sh [--build-only] [PACKAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=(build-essential cmake ninja-build pkg-config zlib1g-dev libisal-dev file)
tools=(libgtest-dev libbenchmark-dev libxml2-utils groff-base clang libclang-rt-14-dev lintian parallel openssh-client strace clang-format)
if [ "${1:-}" = --build-only ]; then
  shift
  packages=("${build[@]}" "$@")
else
  packages=("${build[@]}" "${tools[@]}" "$@")
fi

# sudo drops the environment: the setting that keeps debconf from asking on the terminal is
# passed to apt-get through env, which sudo runs (a VAR=value of sudo itself needs SETENV).
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo env DEBIAN_FRONTEND=noninteractive"
export DEBIAN_FRONTEND=noninteractive
updated=0
install() {
  [ $updated = 1 ] || { $SUDO apt-get update; updated=1; }
  $SUDO apt-get install -y --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then install "${missing[@]}"; fi
