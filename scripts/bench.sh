#!/usr/bin/env bash
# Builds and runs the benchmarks: Google Benchmark natively (the module's
# entry points, f0r_update of the frei0r plug-in, then the transform of the
# GStreamer element veilwashfade), the plain timing
# program against the 32-bit DLL under Wine, the plug-in inside FFmpeg
# against FFmpeg's own fade filter, the MLT service against MLT's
# brightness (bench/mlt.sh) and veilwashfade against videobalance on I420
# (bench/gstreamer.sh). Each ends with its table.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
bash scripts/setup.sh
for preset in native win32; do
  targets=(veilwash_timing)
  if [ "$preset" = native ]; then
    targets+=(veilwash_bench veilwash_frei0r_bench veilwash_frei0r veilwash_gst_bench
              veilwash_mlt veilwash_mlt_bench veilwash_gstreamer)
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target "${targets[@]}"
done
echo "== native (Google Benchmark)"
build/native/bin/veilwash_bench --benchmark_min_time=0.2 "$@"
echo "== f0r_update of veilwash.so (Google Benchmark)"
build/native/bin/veilwash_frei0r_bench --benchmark_min_time=0.2 "$@"
echo "== veilwashfade's transform in libgstveilwash.so (Google Benchmark)"
build/native/bin/veilwash_gst_bench --benchmark_min_time=0.2 "$@"
echo "== 32-bit veilwash.dll under Wine"
wine_prepare build/win32
trap wine_finish EXIT
(cd build/win32/bin && wine veilwash_timing.exe)

# 250 frames of 1920x1080 RGBA, all of them within a 10 s colour fade-in;
# the time a frame costs is the run's median time over that of the same
# run without the filter, divided by the frames.
echo "== FFmpeg: veilwash.so against the built-in fade, 1920x1080, 250 frames"
export FREI0R_PATH=$PWD/build/native/frei0r-1
frames=250
source="-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10,format=rgba"
# Default threads run on every core, whatever this script is pinned to.
every_core="taskset -c 0-$(( $(nproc --all) - 1 ))"
for threads in 1 default; do
  options="-nostdin -v error"
  pin=
  if [ "$threads" = 1 ]; then options="$options -filter_threads 1"; else pin=$every_core; fi
  csv=build/native/ffmpeg-fade-threads-$threads.csv
  $pin hyperfine -N --style basic --warmup 2 --runs 10 --export-csv "$csv" \
    -n none "ffmpeg $options $source -f null -" \
    -n fade "ffmpeg $options $source -vf fade=t=in:st=0:d=10 -f null -" \
    -n veilwash "ffmpeg $options $source -vf frei0r=veilwash:y|n|10000|0 -f null -"
  awk -F, -v threads="$threads" -v frames="$frames" '
    NR == 2 { none = $4 }
    NR > 2 { printf "filter threads %-7s %-8s %+7.2f ms a frame\n", threads, $1, ($4 - none) * 1000 / frames }
  ' "$csv"
done

echo "== MLT: veilwash against brightness, yuv422"
bash bench/mlt.sh build/native
echo "== GStreamer: veilwashfade against videobalance, I420"
bash bench/gstreamer.sh build/native
