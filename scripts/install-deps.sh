#!/usr/bin/env bash
# Installs the Debian packages that are missing (run as root, or through sudo): what building and
# running need, with --build-only nothing more; with --web what scripts/web.sh needs to build the
# page (Emscripten, Node.js and npm, zlib's source package); otherwise all of that and the tools of
# the tests, the benchmark, the fuzzer and the browser test; and any further packages named on the
# command line.
# Usage: install-deps.sh [--build-only | --web] [PACKAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=(build-essential cmake ninja-build pkg-config zlib1g-dev libisal-dev file)
tools=(libgtest-dev libbenchmark-dev libxml2-utils groff-base clang libclang-rt-14-dev lintian parallel openssh-client strace clang-format)
# dpkg-dev unpacks the source package (apt-get source); g++ builds the writer of the character set
# tables. Node.js and npm from Debian only when there are none: a Node.js from elsewhere brings
# its own npm.
web=(emscripten dpkg-dev g++ cmake ninja-build)
command -v node >/dev/null || web+=(nodejs)
command -v npm >/dev/null || web+=(npm)
sources=0
if [ "${1:-}" = --build-only ]; then
  shift
  packages=("${build[@]}" "$@")
elif [ "${1:-}" = --web ]; then
  shift
  packages=("${web[@]}" "$@")
  sources=1
else
  packages=("${build[@]}" "${tools[@]}" "${web[@]}" chromium "$@")
  sources=1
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

# The page's zlib is built from Debian's source package: source lines for the mirrors the binary
# packages come from, written once and before the install, so that one update reads them with the
# binary lists (apt reads its lists again only when they are new).
wrote=0
if [ $sources = 1 ]; then
  list=/etc/apt/sources.list.d/staveport-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    want=$(sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
  else
    list=/etc/apt/sources.list.d/staveport-src.list
    want=$(sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list)
  fi
  if [ "$(cat "$list" 2>/dev/null)" != "$want" ]; then
    printf '%s\n' "$want" | $SUDO tee "$list.new" >/dev/null
    $SUDO mv "$list.new" "$list"
    wrote=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then install "${missing[@]}"; fi

if [ $sources = 1 ]; then
  if [ $wrote = 1 ]; then
    [ $updated = 1 ] || $SUDO apt-get update
  elif ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package: zlib'; then
    $SUDO apt-get update
  fi
fi
