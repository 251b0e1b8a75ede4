#!/usr/bin/env bash
# Runs a command inside a private session (Xvfb, session bus, HOME) and
# stops the session after it: melt's Qt module, which reads the editors'
# picture clips, needs an X display. Usage: in_session.sh WORK COMMAND...
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
work=$1
shift
trap session_stop EXIT
trap 'exit 1' INT TERM
session_start "$work"
"$@"
