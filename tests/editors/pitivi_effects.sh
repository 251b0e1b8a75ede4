#!/usr/bin/env bash
# Pitivi 2022.06 under Xvfb with the GStreamer element installed below
# PREFIX (GST_PLUGIN_PATH, as GStreamer's own folder would hold it): its
# effect library, read through the accessibility tree, must list "Veilwash
# Fade", and must not in a control run without the element. Pitivi opens
# PROJECT (a GES project whose clip.mkv lies in /tmp/veilwash-media, made
# here in WORK instead), since it shows its effects only with a project open.
# Usage: pitivi_effects.sh PREFIX PROJECT WORK
set -euo pipefail
prefix=$1 project=$2 work=$3
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
trap session_stop EXIT
trap 'exit 1' INT TERM
plugins=$(echo "$prefix"/lib/*/gstreamer-1.0)
media=$work/media
rm -rf "$work" && mkdir -p "$media"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=64x48:rate=25:duration=4 \
  -c:v rawvideo -pix_fmt yuv420p "$media/clip.mkv"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# pitivi_run NAME PLUGIN_PATH: the labels Pitivi shows, once its effect
# library holds any effect, into WORK/NAME/labels.
pitivi_run() {
  local name=$1 path=$2 i
  session_start "$work/$name"
  export GST_PLUGIN_PATH=$path GST_REGISTRY=$work/$name/registry.bin
  unset FREI0R_PATH
  sed "s|/tmp/veilwash-media|$media|g" "$project" >"$work/$name/project.xges"
  session_run "$work/$name/pitivi.log" pitivi "$work/$name/project.xges"
  for ((i = 0; i < 60; i++)); do
    /usr/bin/python3 "$here/accessible_labels.py" pitivi >"$work/$name/labels" 2>/dev/null || true
    # "Alpha Filter", an effect of GStreamer's own, marks a filled library.
    grep -qx 'Alpha Filter' "$work/$name/labels" && break
    # shellcheck disable=SC2154  # session_run sets it
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 2
  done
  session_stop
  grep -qx 'Alpha Filter' "$work/$name/labels" ||
    fail "$name: Pitivi showed no effect library"; true
}

pitivi_run with "$plugins"
if grep -qx 'Veilwash Fade' "$work/with/labels"; then
  echo "Pitivi lists: Veilwash Fade"
else
  fail "Pitivi does not list Veilwash Fade"; tail -20 "$work/with/pitivi.log" >&2
fi
pitivi_run without "$work/none"
if grep -qx 'Veilwash Fade' "$work/without/labels"; then
  fail "Pitivi lists Veilwash Fade without the element"
else
  echo "Pitivi without the element: no Veilwash Fade"
fi
[ "$failures" -eq 0 ]
