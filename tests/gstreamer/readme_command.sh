#!/usr/bin/env bash
# The README's veilwashfade command, taken from it and run as written, with
# GST_PLUGIN_PATH naming the build tree's plug-in folder: it must succeed and
# leave its clip. Usage: readme_command.sh README PLUGIN_FOLDER WORK
set -euo pipefail
readme=$1 work=$3
export GST_PLUGIN_PATH=$2 GST_REGISTRY=$work/registry.bin
rm -rf "$work" && mkdir -p "$work" && cd "$work"
# The indented lines after "runs as written", up to the next paragraph.
awk '/runs as written/ { inside = 1; next }
     inside && /^    / { sub(/^    /, ""); print; seen = 1; next }
     inside && seen && !/^$/ { exit }' "$readme" >command.sh
clip=veilwashfade-in.ogv
grep -q "veilwashfade .*" command.sh && grep -q "$clip" command.sh ||
  { echo "the README's command no longer runs veilwashfade into $clip" >&2; exit 1; }
bash -e command.sh >command.log 2>&1 || { cat command.sh command.log >&2; exit 1; }
[ -s "$clip" ] || { echo "the README's command left no $clip" >&2; exit 1; }
echo "README: the veilwashfade command ran as written"
