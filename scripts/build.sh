#!/usr/bin/env bash
# Installs what is missing and builds the module, natively and for 32- and
# 64-bit Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in native win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done
echo "built: build/win32/bin/veilwash.dll build/win64/bin/veilwash.dll build/native/bin/libveilwash.so"
