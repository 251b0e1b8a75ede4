#!/usr/bin/env bash
# The README's commands for the MLT service, taken from it and run as
# written, with the build tree for the source folder's and a home of their
# own: each must succeed, describe the service and leave its clip.
# Usage: readme_commands.sh README BUILD_DIR WORK
set -euo pipefail
readme=$1 build=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export HOME=$work
# The indented lines after "run as written", up to the property table.
awk '/^## In MLT without conversion/ { section = 1 }
     section && /run as written/ { inside = 1; next }
     inside && /^\| property/ { exit }
     inside && /^    / { sub(/^    /, ""); print }' "$readme" |
  sed "s|\$PWD/build/native|$build|g" >commands.sh
grep -q "melt-native-fade-out.mp4" commands.sh || { echo "the README's commands no longer write their clip" >&2; exit 1; }
bash -e commands.sh >commands.log 2>&1 || { cat commands.sh commands.log >&2; exit 1; }
grep -q "identifier: veilwash" commands.log || { echo "melt -query did not describe veilwash" >&2; cat commands.log >&2; exit 1; }
[ -s melt-native-fade-out.mp4 ] || { echo "the README's commands left no clip" >&2; exit 1; }
echo "README: the MLT service's commands ran as written"
