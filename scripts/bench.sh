#!/usr/bin/env bash
# Builds and runs the benchmarks: Google Benchmark natively, then the plain
# timing program against the 32-bit DLL under Wine. Each ends with its table.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
bash scripts/setup.sh
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target veilwash_timing $( [ $preset = native ] && echo veilwash_bench )
done
echo "== native (Google Benchmark)"
build/native/bin/veilwash_bench --benchmark_min_time=0.2 "$@"
echo "== 32-bit veilwash.dll under Wine"
wine_prepare build/win32
trap wine_finish EXIT
(cd build/win32/bin && wine veilwash_timing.exe)
