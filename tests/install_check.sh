#!/bin/sh
# Installs the build into a scratch prefix and checks what landed there.
# Usage: install_check.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/staveport" || { echo "no bin/staveport"; exit 1; }
page="$prefix/share/man/man1/staveport.1"
test -f "$page" || { echo "no share/man/man1/staveport.1"; exit 1; }
# The installed program runs on its own.
"$prefix/bin/staveport" --help 2>&1 | grep -q "conversion charset for lyric" ||
  { echo "installed program gives no usage text"; exit 1; }
# The page formats without a single warning, and names every option.
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
  text=$(groff -man -Tascii "$page" 2>/dev/null | sed 's/.\x08//g')
  for word in --help --log --charset --output-dir --recursive --jobs --strict "EXIT STATUS" "conversion failed" "conversion saved to"; do
    printf '%s' "$text" | grep -q -- "$word" || { echo "man page lacks $word"; exit 1; }
  done
fi
echo "installed: bin/staveport, share/man/man1/staveport.1"
