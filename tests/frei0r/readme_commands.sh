#!/usr/bin/env bash
# The README's commands for FFmpeg, melt, GStreamer and PyAV, taken from it
# and run as written, with FREI0R_PATH naming the build tree's plug-in
# folder: each must succeed and leave its clip.
# Usage: readme_commands.sh README PLUGIN_FOLDER WORK
set -euo pipefail
readme=$1 work=$3
export FREI0R_PATH=$2 GST_REGISTRY=$work/registry.bin
# Debian's own python3, the one with python3-av, before any other.
export PATH=/usr/bin:/bin:$PATH
clips=(ffmpeg-fade-in.mp4 melt-fade-out.mp4 gst-fade-in.ogv pyav-fade-in.mp4)
rm -rf "$work" && mkdir -p "$work" && cd "$work"
ln -s "$(cd "$(dirname "$readme")" && pwd)/examples" examples
# The indented lines after "as written", up to the next paragraph, outside
# the native service's and element's sections (their tests run those).
awk '/^## / { native = /^## In MLT without conversion|^## In GStreamer: veilwashfade/ }
     native { next }
     /as written/ { inside = 1; started = 0; next }
     inside && /^    / { sub(/^    /, ""); print; started = 1; next }
     inside && started && /^[^ ]/ { inside = 0 }' "$readme" >commands.sh
for clip in "${clips[@]}"; do
  grep -q "$clip" commands.sh || { echo "the README's commands no longer write $clip" >&2; exit 1; }
done
bash -e commands.sh >commands.log 2>&1 || { cat commands.sh commands.log >&2; exit 1; }
for clip in "${clips[@]}"; do
  [ -s "$clip" ] || { echo "the README's commands left no $clip" >&2; exit 1; }
done
echo "README: the commands for FFmpeg, melt, GStreamer and PyAV ran as written"
