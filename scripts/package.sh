#!/usr/bin/env bash
# Builds the Debian packages with CPack into build/package/packages/ and
# checks each with lintian, which must report no error and no warning.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

tree=build/package
# Debian's own hardening flags, all of them, as a package build would use;
# given on every configure, since CMake reads CFLAGS and the rest only into
# a fresh tree.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVEILWASH_TESTS=OFF -DVEILWASH_PACKAGING=ON \
      "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags" \
      "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
      "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
      "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$tree" -j "$(nproc)"
rm -rf build/package/packages
(cd "$tree" && cpack -G DEB >/dev/null)
ls build/package/packages/*.deb

echo "== lintian"
lintian --fail-on error,warning --info build/package/packages/*.deb
echo "lintian: no error, no warning"
