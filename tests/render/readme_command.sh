#!/usr/bin/env bash
# The tool's command in the README's table of hosts, run as written on a
# JPEG of the test card, with the build tree's tool first on PATH: it must
# succeed and leave its contact sheet.
# Usage: readme_command.sh SOURCE_DIR TOOL_FOLDER TESTCARD_TOOL FFMPEG WORK
set -euo pipefail
src=$(cd "$1" && pwd) testcard=$3 ffmpeg=$4 work=$5
export PATH=$2:$PATH
source "$src/tests/support/readme_row.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
readme_row_command "$src/README.md" docs/veilwash-render.md >command.sh
grep -q "^veilwash-render photo.jpg .*--sheet photo-out.png" command.sh ||
  { echo "the README's command no longer makes photo-out.png from photo.jpg" >&2; exit 1; }
"$testcard" card.png && "$ffmpeg" -loglevel error -i card.png photo.jpg
bash -e command.sh >command.log 2>&1 || { cat command.sh command.log >&2; exit 1; }
[ "$(head -c 4 photo-out.png | od -An -tx1 | tr -d ' ')" = 89504e47 ] ||
  { echo "the README's command left no PNG sheet" >&2; exit 1; }
echo "README: the veilwash-render command ran as written"
