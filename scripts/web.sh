#!/usr/bin/env bash
# Builds the page: the conversion library in WebAssembly (Debian's Emscripten, with zlib compiled
# from Debian's source package), the npm packages of the page (web/package-lock.json), and the
# page itself in build-web/page/, which works opened from disk (build-web/page/index.html) and
# from any static web host. web/staveport.mjs then runs the same module from the command line.
#
#   bash scripts/web.sh
#
# STAVEPORT_WEB_BUILD: build folder (default build-web). What is there already is kept: zlib's
# source and its objects, the npm packages while the lock file is the same, the objects of the
# library while their sources are unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --web
build=$(realpath -m "${STAVEPORT_WEB_BUILD:-build-web}")
mkdir -p "$build"
# Debian's Emscripten looks for its node modules there; a Node.js from elsewhere does not.
export NODE_PATH=/usr/share/nodejs

# zlib 1.2.13 from Debian's source package (with Debian's patches), unpacked once. The deb-src
# lines come from install-deps.sh.
zlib=$build/zlib
if [ ! -f "$zlib/source/zlib.h" ]; then
  rm -rf "$zlib"
  mkdir -p "$zlib/download"
  # One apt at a time on a shared machine; without flock, apt's own locks still hold.
  lock=()
  command -v flock >/dev/null && lock=(flock /tmp/apt.lock)
  (cd "$zlib/download" && "${lock[@]}" apt-get source zlib >/dev/null)
  source=$(find "$zlib/download" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$source/zlib.h")
  if [ "$version" != 1.2.13 ]; then
    echo "web.sh: Debian's zlib source is version $version, not 1.2.13" >&2
    exit 1
  fi
  mv "$source" "$zlib/source"
  rm -rf "$zlib/download"
fi

# npm packages, again only when the lock file changed. No browser is downloaded: the browser test
# drives Debian's chromium.
if ! cmp -s web/package-lock.json web/node_modules/.staveport-lock; then
  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp web/package-lock.json web/node_modules/.staveport-lock
fi

# The character sets: what this machine's iconv reads for every name --charset is documented to
# take (README, "Character sets": the names tested there, and those it advises against that read
# one or two bytes a character), and those the reader itself asks for (CP949 and CP950 for the
# ms and windows names of 949 and 950; the C locale's set). UTF-8 needs no table.
charsets=(cp1252 windows-1252 ms-ansi cp1250 windows-1250 ms-ee cp1251 windows-1251 ms-cyrl
  cp1253 windows-1253 ms-greek cp1254 windows-1254 ms-turk cp1255 windows-1255 ms-hebr
  cp1256 windows-1256 ms-arab cp1257 windows-1257 winbaltrim cp1258 windows-1258 cp874
  windows-874 cp932 ms932 windows-31j cp949 uhc CP949 cp936 gbk ms936 windows-936 cp950 big5
  CP950 iso-8859-1 latin1 ISO-8859-1 ANSI_X3.4-1968 iso-8859-2 koi8-r iso-8859-5 iso-8859-7
  iso-8859-9 iso-8859-8 iso-8859-6 iso-8859-13 tis-620 shift_jis sjis euc-kr gb2312 euc-cn)
mkdir -p "$build/charsets"
c++ -std=c++17 -O2 -Wall -Wextra web/MakeCharsetTables.cpp -o "$build/charsets/make_charset_tables"
"$build/charsets/make_charset_tables" "$build/charsets/CharsetTables.new.cpp" "${charsets[@]}"
# Written anew only when it changed, so that ninja does not compile it again.
if cmp -s "$build/charsets/CharsetTables.new.cpp" "$build/charsets/CharsetTables.cpp"; then
  rm "$build/charsets/CharsetTables.new.cpp"
else
  mv "$build/charsets/CharsetTables.new.cpp" "$build/charsets/CharsetTables.cpp"
fi

# The library and its bindings in WebAssembly, with zlib from its sources.
emcmake cmake -S web -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZLIB_SOURCE="$zlib/source" -DCHARSET_TABLES="$build/charsets/CharsetTables.cpp" >/dev/null
ninja -C "$build/wasm" -j "${STAVEPORT_WEB_JOBS:-4}"

node web/assemble.mjs "$build/wasm" "$build/page"
echo "web.sh: the page is $build/page/index.html ($(du -sh "$build/page" | cut -f1));" \
  "node web/staveport.mjs converts with the same module"
