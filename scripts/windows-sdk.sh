#!/usr/bin/env bash
# Builds the module for 32- and 64-bit Windows and makes its archives,
# build/win32/packages/veilwash-<version>-win32.zip and
# build/win64/packages/veilwash-<version>-win64.zip. Two runs on one commit
# give the same bytes (SOURCE_DATE_EPOCH, when set, is their time).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target veilwash_archive >/dev/null
done
ls build/win32/packages/*.zip build/win64/packages/*.zip
