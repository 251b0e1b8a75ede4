#!/usr/bin/env bash
# Runs every native test program, whole, under valgrind's memcheck: any
# invalid access, use of an uninitialised value or definite or indirect leak
# fails it. Needs the native build (scripts/build.sh or scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
for program in veilwash_unit_tests veilwash_host_tests veilwash_load_tests \
               veilwash_frei0r_tests veilwash_gst_element_tests; do
  log=build/native/valgrind-$program.log
  echo "== valgrind $program"
  filter=()
  # valgrind runs threads one at a time, which only slows the slices down;
  # ThreadSanitizer covers them. It emulates only the default floating-point
  # mode, so a host's other modes cannot be set under it.
  [ "$program" = veilwash_frei0r_tests ] &&
    filter=(--gtest_filter=-Frei0rThreads.*:Frei0rFloatingPoint.*)
  # veilwashfade given buffers whose video meta claims more than they hold
  # (in a harness: a pipeline leaves GStreamer's clock and threads behind);
  # GLib's slices would hide a buffer's end inside a larger block.
  [ "$program" = veilwash_gst_element_tests ] &&
    filter=(--gtest_filter=GstExtents*)
  if G_SLICE=always-malloc GST_REGISTRY=build/native/valgrind-registry.bin valgrind -q --error-exitcode=1 --leak-check=full \
       --errors-for-leak-kinds=definite,indirect \
       "build/native/bin/$program" "${filter[@]}" >"$log" 2>&1; then
    grep -E '^\[==========\] .* ran|^\[  PASSED  \]' "$log" || true
  else
    grep -E '^==[0-9]+==' "$log" | head -n 60 || tail -n 60 "$log"
    echo "valgrind: $program failed; the whole report is in $log" >&2
    status=1
  fi
done
# veilwash-render on every picture of the fuzz corpus, good or damaged:
# whatever it answers, valgrind must find nothing on the way.
out=build/native/valgrind-pictures
rm -rf "$out" && mkdir -p "$out"
echo "== valgrind veilwash-render over fuzz/corpus/pictures"
checked=0
for picture in fuzz/corpus/pictures/*; do
  log=$out/$(basename "$picture").log
  rc=0
  valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    build/native/bin/veilwash-render "$picture" --sheet "$out/sheet.png" --duration 0.2 \
    --raw -q >/dev/null 2>"$log" || rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
    head -n 40 "$log"
    echo "valgrind: veilwash-render $picture failed (status $rc); see $log" >&2
    status=1
  fi
  checked=$((checked + 1))
done
echo "$checked pictures checked"
exit $status
