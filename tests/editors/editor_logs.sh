#!/usr/bin/env bash
# Kdenlive 22.12 and Shotcut 22.12 under Xvfb, each as a user starts it, with
# veilwash's files installed below PREFIX, and for Kdenlive also in one
# user's folders: Kdenlive must read the effect description and find the
# MLT service (no "plugin not available" for it, while a control run without
# the service logs exactly that), Shotcut must add the fade-in and the
# fade-out to its list.
# MLT reads one module folder: a folder of links to MLT's own modules, and
# to the service's unless it is the control run, named by MLT_REPOSITORY.
# Usage: editor_logs.sh PREFIX WORK
set -euo pipefail
prefix=$1 work=$2
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
source "$here/shotcut_copy.sh"
trap session_stop EXIT
trap 'exit 1' INT TERM
missing='plugin not available: "veilwash"'
mlt_modules=$(pkg-config --variable=moduledir mlt-framework-7)
service=$(echo "$prefix"/lib/*/mlt-7/libmltveilwash.so)
# modules FOLDER [SERVICE]: MLT's modules, and SERVICE, linked into FOLDER.
modules() {
  mkdir -p "$1"
  ln -sf "$mlt_modules"/*.so "${@:2}" "$1/"
}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Kdenlive reads every effect description before it builds the timeline's
# tool bar; once Qt logs one of its buttons, the log holds every verdict on
# them. (The main window is no mark: without frei0r plug-ins Kdenlive opens
# its configuration wizard instead.) INSTALL is "prefix" (PREFIX named by
# XDG_DATA_DIRS and FREI0R_PATH) or "per-user" (docs/editors.md's install
# without root: a module folder of links in ~/.local/lib/mlt-7, the frei0r
# plug-in in ~/.frei0r-1/lib, and Kdenlive's user data folder); PLUGIN is
# "with" or "without" the service.
kdenlive_run() {
  local install=$1 plugin=$2 name=kdenlive-$1-$2
  session_start "$work/$name"
  local with=()
  [ "$plugin" = without ] || with=("$service")
  if [ "$install" = prefix ]; then
    export XDG_DATA_DIRS=$prefix/share:/usr/share FREI0R_PATH=$prefix/lib/frei0r-1
    export MLT_REPOSITORY=$work/$name/modules
  else
    export XDG_DATA_DIRS=/usr/share
    unset FREI0R_PATH XDG_DATA_HOME
    # docs/editors.md's install for one user, without root.
    export MLT_REPOSITORY=$HOME/.local/lib/mlt-7
    mkdir -p "$HOME/.frei0r-1/lib" "$HOME/.local/share/kdenlive/effects"
    cp "$prefix/lib/frei0r-1/veilwash.so" "$HOME/.frei0r-1/lib/"
    cp "$prefix"/share/kdenlive/effects/*veilwash*.xml "$HOME/.local/share/kdenlive/effects/"
  fi
  modules "$MLT_REPOSITORY" "${with[@]}"
  local log=$work/$name/kdenlive.log
  session_run "$log" kdenlive
  if ! session_wait_for "$log" 'name="Display keyframes in timeline"' 120; then
    fail "$name: Kdenlive showed no timeline"; tail -20 "$log" >&2
  fi
  session_stop
  grep -q 'plugin not available' "$log" ||
    fail "$name: Kdenlive logged no verdict on any effect (QT_LOGGING_RULES ignored?)"
  if [ "$plugin" = with ] && grep -qF "$missing" "$log"; then
    fail "Kdenlive, $install install: $missing"
  elif [ "$plugin" = with ]; then
    echo "Kdenlive, $install install: veilwash read and available"
  elif grep -qF "$missing" "$log"; then
    echo "Kdenlive, $install install without the service: $missing"
  else
    fail "Kdenlive, $install install without the service, did not log: $missing"
  fi
}

for install in prefix per-user; do
  kdenlive_run "$install" with
  kdenlive_run "$install" without
done

session_start "$work/shotcut"
export FREI0R_PATH=$prefix/lib/frei0r-1 MLT_REPOSITORY=$work/shotcut/modules
modules "$MLT_REPOSITORY" "$service"
shotcut=$(shotcut_copy "$work/shotcut/program" "$prefix/share/shotcut/qml/filters/veilwash")
session_run "$work/shotcut/shotcut.log" "$shotcut"
if session_wait_for "$work/shotcut/shotcut.log" 'added filter "veilwash Fade Out"' 180; then
  grep -F 'added filter "veilwash' "$work/shotcut/shotcut.log" | sed 's/^.*> /Shotcut: /'
fi
session_stop
for name in 'veilwash Fade In' 'veilwash Fade Out'; do
  grep -qF "added filter \"$name\"" "$work/shotcut/shotcut.log" ||
    fail "Shotcut did not log: added filter \"$name\""
done
[ "$failures" -eq 0 ]
