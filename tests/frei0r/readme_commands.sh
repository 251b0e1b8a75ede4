#!/usr/bin/env bash
# The README's three commands, taken from it and run as written, with
# FREI0R_PATH naming the build tree's plug-in folder: each must succeed and
# leave its clip. Usage: readme_commands.sh README PLUGIN_FOLDER WORK
set -euo pipefail
readme=$1 work=$3
export FREI0R_PATH=$2 GST_REGISTRY=$work/registry.bin
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# The indented lines after "work as written", up to the next paragraph.
awk '/work as written/ { inside = 1; next }
     inside && NF && !/^    / { inside = 0 }
     inside && /^    / { sub(/^    /, ""); print }' "$readme" >commands.sh
for clip in ffmpeg-fade-in.mp4 melt-fade-out.mp4 gst-fade-in.ogv; do
  grep -q "$clip" commands.sh || { echo "the README's commands no longer write $clip" >&2; exit 1; }
done
bash -e commands.sh >commands.log 2>&1 || { cat commands.sh commands.log >&2; exit 1; }
for clip in ffmpeg-fade-in.mp4 melt-fade-out.mp4 gst-fade-in.ogv; do
  [ -s "$clip" ] || { echo "the README's commands left no $clip" >&2; exit 1; }
done
echo "README: the three commands ran as written"
