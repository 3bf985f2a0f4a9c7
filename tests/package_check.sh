#!/bin/sh
# Builds the Debian package and checks what it holds and what it depends on.
# Usage: package_check.sh CPACK BUILD_DIR SANITIZED(ON|OFF)
set -eu
cpack=$1
build=$2
sanitized=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
files=$(dpkg-deb -c "$deb")
for f in ./usr/bin/staveport ./usr/share/man/man1/staveport.1.gz \
  ./usr/share/doc/staveport/copyright ./usr/share/doc/staveport/changelog.Debian.gz; do
  printf '%s\n' "$files" | grep -q " $f\$" || { echo "package lacks $f"; exit 1; }
done
# Debian's own checks: no error, and no warning but the one the README names (the package is not
# uploaded to Debian, so its changelog closes no bug that asked for it).
if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" 2>&1) ||
    { printf '%s\n' "$report"; exit 1; }
else
  echo "lintian is missing: the package's policy checks are skipped"
fi
# The names of the packages depended on, without their versions (which follow the build
# machine's libraries): the C and C++ runtimes, ISA-L and zlib, no GUI toolkit and no development
# package. A sanitizer build also needs the sanitizers' runtimes.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | grep -v '^$' | sort)
if [ "$sanitized" = ON ]; then
  depends=$(printf '%s\n' "$depends" | grep -v '^lib\(a\|ub\)san[0-9]*$')
fi
expected=$(printf '%s\n' libc6 libgcc-s1 libisal2 libstdc++6 zlib1g)
if [ "$depends" != "$expected" ]; then
  echo "Depends: $(dpkg-deb -f "$deb" Depends)"
  echo "expected the packages: $(echo $expected), and nothing else"
  exit 1
fi
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
