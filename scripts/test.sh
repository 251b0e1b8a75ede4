#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every suite:
# native (plain, under valgrind, under ASan and UBSan, the threads under
# TSan), the fuzzers for a fixed number of executions, and the real
# veilwash.dll (32- and 64-bit) under Wine, the 32-bit one also as test
# builds held to each kernel level (HostSuitesAtLevel.*).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh

bash scripts/setup.sh

# clang-format, shellcheck and the branch's commit subjects.
bash scripts/check.sh --fast

jobs=$(nproc)
for preset in native win32 win64 asan tsan; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

echo "== test native"
ctest --preset native -j "$jobs"

echo "== test native under valgrind memcheck"
bash scripts/valgrind.sh

echo "== test native under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --preset asan -j "$jobs"

echo "== test the threads under ThreadSanitizer"
ctest --preset tsan

echo "== Debian packages (CPack), each checked by lintian"
bash scripts/package.sh

echo "== fuzz (libFuzzer, fixed seed and executions)"
bash scripts/fuzz.sh

echo "== test win32 (under Wine)"
wine_prepare build/win32
trap wine_finish EXIT
# With no locale at all, as on a bare machine, where Wine's code pages and
# its names on disk follow the C locale; then the names in other scripts
# once more under UTF-8, which a bare machine's Wine cannot store.
env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE ctest --preset win32 -j "$jobs"
LC_ALL=C.UTF-8 ctest --preset win32 -R 'Outputs\.LongAndNonAsciiNames' --no-tests=error
wine_finish

echo "== test win64 (under Wine's 64-bit part)"
wine_prepare build/win64
ctest --preset win64 -j "$jobs"
LC_ALL=C.UTF-8 ctest --preset win64 -R 'Outputs\.LongAndNonAsciiNames' --no-tests=error
