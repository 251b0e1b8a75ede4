#!/usr/bin/env bash
# Builds the Debian packages with CPack into build/packages/ and checks each
# with lintian, which must report no error and no warning.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

tree=build/package
# Debian's own hardening flags, as a package build would use.
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVEILWASH_TESTS=OFF -DVEILWASH_PACKAGING=ON >/dev/null
cmake --build "$tree" -j "$(nproc)"
rm -rf build/packages
(cd "$tree" && cpack -G DEB >/dev/null)
ls build/packages/*.deb

echo "== lintian"
lintian --fail-on error,warning --info build/packages/*.deb
echo "lintian: no error, no warning"
