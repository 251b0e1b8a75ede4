#!/usr/bin/env bash
# veilwashfade beside GStreamer's own videobalance on I420 frames, each
# changing every frame (veilwashfade fading over the whole run, videobalance
# halving contrast and saturation), in gst-launch-1.0 from videotestsrc to
# fakesink, pinned to CORES (default: the last seven), run interleaved
# (side_by_side.sh). Then the goal of n-threads: at 3840x2160, the
# transform's frame rate with 4 threads at least twice one thread's, RGBA
# and I420 (veilwash_gst_bench, where the frame alone is timed: in
# gst-launch videotestsrc's own drawing would hide it), beside a memcpy of
# the same frame over the same threads.
# Usage: bench/gstreamer.sh BUILD_DIR (ROUNDS=9; THREADS_ONLY=1 for the
# n-threads rows alone)
set -euo pipefail
build=$(cd "${1:-build/native}" && pwd)
rounds=${ROUNDS:-9}
last=$(( $(nproc --all) - 1 ))
cores=${CORES:-$(( last >= 6 ? last - 6 : 0 ))-$last}
export GST_PLUGIN_PATH=$build/gstreamer-1.0 GST_REGISTRY=$build/bench-gst-registry.bin

# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
for size in $([ -n "${THREADS_ONLY:-}" ] || echo 1920x1080 3840x2160); do
  frames=$([ $size = 1920x1080 ] && echo 500 || echo 150)
  source="gst-launch-1.0 -q videotestsrc num-buffers=$frames pattern=smpte ! \
video/x-raw,format=I420,width=${size%x*},height=${size#*x},framerate=25/1"
  side_by_side "gst-launch I420 $size" "$frames" "$rounds" "$cores" \
    none "$source ! fakesink" \
    videobalance "$source ! videobalance contrast=0.5 saturation=0.5 ! fakesink" \
    veilwashfade "$source ! veilwashfade duration=$(( frames * 40000000 )) ! fakesink" \
    "n-threads=4" "$source ! veilwashfade n-threads=4 duration=$(( frames * 40000000 )) ! fakesink"
done

echo "== n-threads: 3840x2160, 4 threads against 1 (goal: at least 2x the frame rate)"
out=$(taskset -c "$cores" "$build/bin/veilwash_gst_bench" \
        --benchmark_filter='threads/.*/3840x2160/[14](/|$)' 2>/dev/null)
sed -n '/over n-threads/,$p' <<<"$out" | grep -v '^goal'
while read -r _ format ratio; do
  if awk -v r="$ratio" 'BEGIN { exit !(r >= 2) }'; then
    echo "  $format: ${ratio}x, goal met"
  else
    echo "  $format: ${ratio}x, goal NOT met"
  fi
done < <(grep '^goal' <<<"$out")

