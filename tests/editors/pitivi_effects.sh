#!/usr/bin/env bash
# Pitivi 2022.06 under Xvfb with the GStreamer element, the frei0r plug-in
# and veilwash's Pitivi plug-in installed below PREFIX (GST_PLUGIN_PATH and
# FREI0R_PATH, as GStreamer's own folders would hold them; the Pitivi
# plug-in in the user's plug-in folder, turned on in pitivi.conf as Pitivi's
# Preferences › Plugins writes it). Its effect library, read through the
# accessibility tree, must list "Veilwash Fade" and not the frei0r plug-in's
# "Veilwash"; pitivi_fields.py then reads and types the effect's fields and
# saves the project, which must hold the time typed, then splits the clip;
# pitivi_render.py renders the project through Pitivi's Render dialog.
# Control runs: without
# the Pitivi plug-in the frei0r entry is listed, and without the element
# there is no "Veilwash Fade". Pitivi opens PROJECT (a project it saved,
# whose clip.mkv lay in /tmp/veilwash-media, made here in WORK instead),
# since it shows its effects only with a project open.
# Usage: pitivi_effects.sh PREFIX PROJECT WORK
set -euo pipefail
prefix=$1 project=$2 work=$3
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
trap session_stop EXIT
trap 'exit 1' INT TERM
plugins=$(echo "$prefix"/lib/*/gstreamer-1.0)
pitivi_plugin=$(echo "$prefix"/lib/*/pitivi/python/plugins/veilwash)
media=$work/media
rm -rf "$work" && mkdir -p "$media"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=64x48:rate=25:duration=4 \
  -c:v rawvideo -pix_fmt yuv420p "$media/clip.mkv"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# pitivi_run NAME PLUGIN_PATH PITIVI_PLUGIN [CHECK]: the labels Pitivi shows,
# once its effect library holds any effect, into WORK/NAME/labels, with
# veilwash's Pitivi plug-in "on" or "off"; then CHECK runs in the session.
pitivi_run() {
  local name=$1 path=$2 plugin=$3 check=${4:-} i
  session_start "$work/$name"
  export GST_PLUGIN_PATH=$path GST_REGISTRY=$work/$name/registry.bin
  export FREI0R_PATH=$prefix/lib/frei0r-1
  local conf=$XDG_CONFIG_HOME/pitivi/pitivi.conf
  mkdir -p "${conf%/*}"
  # A window large enough for a clip's two effects, as a user would size it.
  printf '[main-window]\nwidth = 1400\nheight = 960\nvpane-position = 640\n' >"$conf"
  if [ "$plugin" = on ]; then
    mkdir -p "$XDG_DATA_HOME/pitivi/plugins"
    cp -r "$pitivi_plugin" "$XDG_DATA_HOME/pitivi/plugins/"
    printf '[plugins]\nactive-plugins = \n\tveilwash\n' >>"$conf"
  fi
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
  if [ -n "$check" ]; then "$check" "$name"; fi
  session_stop
  grep -qx 'Alpha Filter' "$work/$name/labels" ||
    fail "$name: Pitivi showed no effect library"; true
}

fields() {
  /usr/bin/python3 "$here/pitivi_fields.py" "$work/$1/project.xges" ||
    fail "Pitivi's fields of Veilwash Fade, or its split"
  grep -qF 'VeilwashFade::duration=(guint64)1000000000' "$work/$1/project.xges" ||
    fail "the saved project lacks the duration typed as 0:00:01.000"
}

# Pitivi's own render of the project, through its Render dialog.
rendered() {
  /usr/bin/python3 "$here/pitivi_render.py" "$work/$1/render.mkv" ||
    fail "Pitivi's render of the end-anchored fade-out"
}

pitivi_run with "$plugins" on fields
if grep -qx 'Veilwash Fade' "$work/with/labels"; then
  echo "Pitivi lists: Veilwash Fade"
else
  fail "Pitivi does not list Veilwash Fade"; tail -20 "$work/with/pitivi.log" >&2
fi
if grep -qx 'Veilwash' "$work/with/labels"; then
  fail "Pitivi lists the frei0r plug-in's Veilwash beside Veilwash Fade"
else
  echo "Pitivi with veilwash's plug-in: no frei0r entry"
fi
pitivi_run render "$plugins" on rendered
pitivi_run plugin-off "$plugins" off
grep -qx 'Veilwash' "$work/plugin-off/labels" ||
  fail "without veilwash's Pitivi plug-in, Pitivi does not list the frei0r plug-in"
pitivi_run without "$work/none" off
if grep -qx 'Veilwash Fade' "$work/without/labels"; then
  fail "Pitivi lists Veilwash Fade without the element"
else
  echo "Pitivi without the element: no Veilwash Fade"
fi
[ "$failures" -eq 0 ]
