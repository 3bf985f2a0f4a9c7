#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what landed there.
# Usage: install_check.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/staveport" || { echo "no bin/staveport"; exit 1; }
page="$prefix/share/man/man1/staveport.1.gz"
test -f "$page" || { echo "no share/man/man1/staveport.1.gz"; exit 1; }
for doc in copyright changelog.Debian.gz; do
  test -f "$prefix/share/doc/staveport/$doc" || { echo "no share/doc/staveport/$doc"; exit 1; }
done
# The installed program runs on its own.
usage=$("$prefix/bin/staveport" --help) || { echo "installed program: --help fails"; exit 1; }
# Here-strings, not pipes: with pipefail, grep -q ending early would fail the writer.
grep -q "^Usage: staveport " <<<"$usage" ||
  { echo "installed program gives no usage text"; exit 1; }
# The page's title line names the version the program gives.
version=$("$prefix/bin/staveport" --version)
gzip -dc "$page" | sed -n 1p | grep -qF "\"$version\"" ||
  { echo "the man page's title line does not name $version"; exit 1; }
# The page formats without a single warning, and names every option.
if command -v groff >/dev/null; then
  warnings=$(gzip -dc "$page" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
  text=$(gzip -dc "$page" | groff -man -Tascii 2>/dev/null | sed 's/.\x08//g')
  for word in --help --version --log --charset --output-dir --recursive --jobs --strict "EXIT STATUS" "conversion failed" "conversion saved to" "add -r to convert the scores in it" "no .nwc file in this folder"; do
    grep -q -- "$word" <<<"$text" || { echo "man page lacks $word"; exit 1; }
  done
else
  echo "groff is missing: the manual page checks are skipped"
fi
echo "installed: bin/staveport, share/man/man1/staveport.1.gz, share/doc/staveport"
