#!/usr/bin/env bash
# Kdenlive 22.12 and Shotcut 22.12 under Xvfb, each as a user starts it, with
# veilwash's files installed below PREFIX, and for Kdenlive also in one
# user's folders: Kdenlive must read the effect description and find the
# plug-in (no "plugin not available" for it, while a control run without
# the plug-in logs exactly that), Shotcut must add the filter to its list.
# Usage: editor_logs.sh PREFIX WORK
set -euo pipefail
prefix=$1 work=$2
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
source "$here/shotcut_copy.sh"
trap session_stop EXIT
trap 'exit 1' INT TERM
missing='plugin not available: "frei0r.veilwash"'
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Kdenlive reads every effect description before it builds the timeline's
# tool bar; once Qt logs one of its buttons, the log holds every verdict on
# them. (The main window is no mark: without frei0r plug-ins Kdenlive opens
# its configuration wizard instead.) INSTALL is "prefix" (PREFIX named by
# XDG_DATA_DIRS and FREI0R_PATH) or "per-user" (the README's install
# without root: ~/.frei0r-1/lib, which MLT searches, and Kdenlive's user
# data folder); PLUGIN is "with" or "without" veilwash.so.
kdenlive_run() {
  local install=$1 plugin=$2 name=kdenlive-$1-$2
  session_start "$work/$name"
  mkdir -p "$work/$name/no-plugins"
  if [ "$install" = prefix ]; then
    export XDG_DATA_DIRS=$prefix/share:/usr/share FREI0R_PATH=$prefix/lib/frei0r-1
    [ "$plugin" = with ] || FREI0R_PATH=$work/$name/no-plugins
  else
    export XDG_DATA_DIRS=/usr/share
    unset FREI0R_PATH XDG_DATA_HOME
    mkdir -p "$HOME/.frei0r-1/lib" "$HOME/.local/share/kdenlive/effects"
    [ "$plugin" = without ] || cp "$prefix/lib/frei0r-1/veilwash.so" "$HOME/.frei0r-1/lib/"
    cp "$prefix/share/kdenlive/effects/veilwash.xml" "$HOME/.local/share/kdenlive/effects/"
  fi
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
    echo "Kdenlive, $install install: frei0r.veilwash read and available"
  elif grep -qF "$missing" "$log"; then
    echo "Kdenlive, $install install without the plug-in: $missing"
  else
    fail "Kdenlive, $install install without the plug-in, did not log: $missing"
  fi
}

for install in prefix per-user; do
  kdenlive_run "$install" with
  kdenlive_run "$install" without
done

session_start "$work/shotcut"
export FREI0R_PATH=$prefix/lib/frei0r-1
shotcut=$(shotcut_copy "$work/shotcut/program" "$prefix/share/shotcut/qml/filters/veilwash")
session_run "$work/shotcut/shotcut.log" "$shotcut"
if session_wait_for "$work/shotcut/shotcut.log" 'added filter "veilwash' 180; then
  grep -F 'added filter "veilwash' "$work/shotcut/shotcut.log" | sed 's/^.*> /Shotcut: /'
else
  fail "Shotcut did not log: added filter \"veilwash…\""; tail -20 "$work/shotcut/shotcut.log" >&2
fi
session_stop
[ "$failures" -eq 0 ]
