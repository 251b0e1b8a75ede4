#!/usr/bin/env bash
# The commands for the MLT service in docs/mlt.md, and the service's command
# in the README's table of hosts, taken from them and run as written, with
# the build tree for the source folder's and a home of their own: each must
# succeed, describe the service and leave its clip.
# Usage: readme_commands.sh SOURCE_DIR BUILD_DIR WORK
set -euo pipefail
src=$(cd "$1" && pwd) build=$2 work=$3
source "$src/tests/support/readme_row.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export HOME=$work
# The indented lines after "run as written", up to the next heading; the
# README's command follows them, in the folder of modules they made.
{
  awk '/run as written/ { inside = 1; next }
       inside && /^## / { exit }
       inside && /^    / { sub(/^    /, ""); print }' "$src/docs/mlt.md"
  readme_row_command "$src/README.md" docs/mlt.md
} | sed "s|\$PWD/build/native|$build|g" >commands.sh
grep -q "melt-native-fade-out.mp4" commands.sh || { echo "docs/mlt.md's commands no longer write their clip" >&2; exit 1; }
[ "$(grep -c -- "-query filter=veilwash" commands.sh)" = 2 ] ||
  { echo "docs/mlt.md or the README no longer query the service" >&2; cat commands.sh >&2; exit 1; }
bash -e commands.sh >commands.log 2>&1 || { cat commands.sh commands.log >&2; exit 1; }
[ "$(grep -c "identifier: veilwash" commands.log)" = 2 ] || { echo "melt -query did not describe veilwash" >&2; cat commands.log >&2; exit 1; }
[ -s melt-native-fade-out.mp4 ] || { echo "docs/mlt.md's commands left no clip" >&2; exit 1; }
echo "docs/mlt.md and the README: the MLT service's commands ran as written"
