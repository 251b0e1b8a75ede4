#!/usr/bin/env bash
# Kdenlive 22.12 and Shotcut 22.12 under Xvfb, each as a user starts it, with
# veilwash's files installed below PREFIX: Kdenlive must read the effect
# description and find the plug-in (no "plugin not available" for it, while a
# control run without the plug-in logs exactly that), Shotcut must add the
# filter to its list. Usage: editor_logs.sh PREFIX WORK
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
# its configuration wizard instead.)
kdenlive_run() {
  local name=$1 plugins=$2
  session_start "$work/$name"
  export XDG_DATA_DIRS=$prefix/share:/usr/share FREI0R_PATH=$plugins
  session_run "$work/$name/kdenlive.log" kdenlive
  if ! session_wait_for "$work/$name/kdenlive.log" 'name="Display keyframes in timeline"' 120; then
    fail "$name: Kdenlive showed no window"; tail -20 "$work/$name/kdenlive.log" >&2
  fi
  session_stop
  grep -q 'plugin not available' "$work/$name/kdenlive.log" ||
    fail "$name: Kdenlive logged no verdict on any effect (QT_LOGGING_RULES ignored?)"
}

kdenlive_run kdenlive "$prefix/lib/frei0r-1"
if grep -qF "$missing" "$work/kdenlive/kdenlive.log"; then
  fail "Kdenlive: $missing"
else
  echo "Kdenlive: frei0r.veilwash read and available"
fi
mkdir -p "$work/no-plugins"
kdenlive_run kdenlive-control "$work/no-plugins"
if grep -qF "$missing" "$work/kdenlive-control/kdenlive.log"; then
  echo "Kdenlive without the plug-in: $missing"
else
  fail "Kdenlive without the plug-in did not log: $missing"
fi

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
