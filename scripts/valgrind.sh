#!/usr/bin/env bash
# Runs every native test program, whole, under valgrind's memcheck: any
# invalid access, use of an uninitialised value or definite or indirect leak
# fails it. Needs the native build (scripts/build.sh or scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
for program in veilwash_unit_tests veilwash_host_tests veilwash_load_tests; do
  log=build/native/valgrind-$program.log
  echo "== valgrind $program"
  if valgrind -q --error-exitcode=1 --leak-check=full \
       --errors-for-leak-kinds=definite,indirect \
       "build/native/bin/$program" >"$log" 2>&1; then
    grep -E '^\[==========\] .* ran|^\[  PASSED  \]' "$log" || true
  else
    grep -E '^==[0-9]+==' "$log" | head -n 60 || tail -n 60 "$log"
    echo "valgrind: $program failed; the whole report is in $log" >&2
    status=1
  fi
done
exit $status
