#!/usr/bin/env bash
# The veilwashfade command in docs/gstreamer.md, and the element's command
# in the README's table of hosts, taken from them and run as written, with
# GST_PLUGIN_PATH naming the build tree's plug-in folder: the first must
# leave its clip, the second describe the element.
# Usage: readme_command.sh SOURCE_DIR PLUGIN_FOLDER WORK
set -euo pipefail
src=$(cd "$1" && pwd) work=$3
export GST_PLUGIN_PATH=$2 GST_REGISTRY=$work/registry.bin
source "$src/tests/support/readme_row.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# The indented lines after "runs as written", up to the next paragraph.
awk '/runs as written/ { inside = 1; next }
     inside && /^    / { sub(/^    /, ""); print; seen = 1; next }
     inside && seen && !/^$/ { exit }' "$src/docs/gstreamer.md" >command.sh
clip=veilwashfade-in.ogv
grep -q "veilwashfade .*" command.sh && grep -q "$clip" command.sh ||
  { echo "docs/gstreamer.md's command no longer runs veilwashfade into $clip" >&2; exit 1; }
bash -e command.sh >command.log 2>&1 || { cat command.sh command.log >&2; exit 1; }
[ -s "$clip" ] || { echo "docs/gstreamer.md's command left no $clip" >&2; exit 1; }
readme_row_command "$src/README.md" docs/gstreamer.md >row.sh
bash -e row.sh >row.log 2>&1 || { cat row.sh row.log >&2; exit 1; }
grep -q "veilwashfade" row.log && grep -q "fade-in" row.log ||
  { echo "the README's command did not describe veilwashfade" >&2; cat row.sh row.log >&2; exit 1; }
echo "docs/gstreamer.md and the README: the veilwashfade commands ran as written"
