#!/usr/bin/env bash
# veilwashfade beside GStreamer's own videobalance on I420 frames, each
# changing every frame (veilwashfade fading over the whole run, videobalance
# halving contrast and saturation), in gst-launch-1.0 from videotestsrc to
# fakesink, pinned to CORES (default: the last seven), run interleaved
# (side_by_side.sh). Usage: bench/gstreamer.sh BUILD_DIR (ROUNDS=9)
set -euo pipefail
build=$(cd "${1:-build/native}" && pwd)
rounds=${ROUNDS:-9}
last=$(( $(nproc --all) - 1 ))
cores=${CORES:-$(( last >= 6 ? last - 6 : 0 ))-$last}
export GST_PLUGIN_PATH=$build/gstreamer-1.0 GST_REGISTRY=$build/bench-gst-registry.bin

# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
for size in 1920x1080 3840x2160; do
  frames=$([ $size = 1920x1080 ] && echo 500 || echo 150)
  source="gst-launch-1.0 -q videotestsrc num-buffers=$frames pattern=smpte ! \
video/x-raw,format=I420,width=${size%x*},height=${size#*x},framerate=25/1"
  side_by_side "gst-launch I420 $size" "$frames" "$rounds" "$cores" \
    none "$source ! fakesink" \
    videobalance "$source ! videobalance contrast=0.5 saturation=0.5 ! fakesink" \
    veilwashfade "$source ! veilwashfade duration=$(( frames * 40000000 )) ! fakesink"
done
