#!/usr/bin/env bash
# The commands for FFmpeg, melt, GStreamer and PyAV in docs/frei0r.md, and
# the frei0r plug-in's command in the README's table of hosts, taken from
# them and run as written, with FREI0R_PATH naming the build tree's plug-in
# folder: each must succeed and leave its clip.
# Usage: readme_commands.sh SOURCE_DIR PLUGIN_FOLDER WORK
set -euo pipefail
src=$(cd "$1" && pwd) work=$3
export FREI0R_PATH=$2 GST_REGISTRY=$work/registry.bin
# Debian's own python3, the one with python3-av, before any other.
export PATH=/usr/bin:/bin:$PATH
source "$src/tests/support/readme_row.sh"
clips=(ffmpeg-fade-in.mp4 melt-fade-out.mp4 gst-fade-in.ogv pyav-fade-in.mp4 testsrc-fade-in.mp4)
rm -rf "$work" && mkdir -p "$work" && cd "$work"
ln -s "$src/examples" examples
# The indented lines after "as written" (not "was written"), up to the
# next paragraph.
awk '/(^|[^a-z])as written/ { inside = 1; started = 0; next }
     inside && /^    / { sub(/^    /, ""); print; started = 1; next }
     inside && started && /^[^ ]/ { inside = 0 }' "$src/docs/frei0r.md" >commands.sh
readme_row_command "$src/README.md" docs/frei0r.md >>commands.sh
for clip in "${clips[@]}"; do
  grep -q "[ :=]$clip" commands.sh || { echo "the commands no longer write $clip" >&2; exit 1; }
done
bash -e commands.sh >commands.log 2>&1 || { cat commands.sh commands.log >&2; exit 1; }
for clip in "${clips[@]}"; do
  [ -s "$clip" ] || { echo "the commands left no $clip" >&2; exit 1; }
done
echo "docs/frei0r.md and the README: the commands for FFmpeg, melt, GStreamer and PyAV ran as written"
