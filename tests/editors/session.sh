# shellcheck shell=bash
# A private desktop session for one editor run: Xvfb on a display that it
# picks itself, a session bus of its own, a fresh HOME. Everything started
# here is stopped by its pid in session_stop. Source it, then:
#   session_start WORK   session_run LOG PROGRAM ARGS...   session_wait_for LOG TEXT SECONDS
#   session_stop_program   session_stop
session_pids=()
program_pid=

session_start() {
  local work=$1
  rm -rf "$work" && mkdir -p "$work/home" "$work/runtime" "$work/tmp"
  chmod 700 "$work/runtime"
  exec {display_fd}>"$work/display"
  Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  session_pids+=($!)
  exec {display_fd}>&-
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
  DISPLAY=:$(head -1 "$work/display")
  export DISPLAY
  dbus-daemon --session --fork --print-pid=3 --print-address=4 3>"$work/dbus.pid" 4>"$work/dbus.address"
  session_pids+=("$(head -1 "$work/dbus.pid")")
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/dbus.address")
  export DBUS_SESSION_BUS_ADDRESS
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
  export XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share
  # Kdenlive keeps /tmp/kdenlivelock while it starts; a run stopped before
  # it removed the file would make the next one ask whether it crashed.
  export TMPDIR=$work/tmp
  export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES='*.debug=true'
}

# Runs PROGRAM in the background, its output into LOG.
session_run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  program_pid=$!
}

# Waits until LOG holds TEXT (a fixed string); fails after SECONDS.
session_wait_for() {
  local log=$1 text=$2 seconds=$3 i
  for ((i = 0; i < seconds * 5; i++)); do
    grep -qF -- "$text" "$log" 2>/dev/null && return 0
    kill -0 "$program_pid" 2>/dev/null || { grep -qF -- "$text" "$log"; return; }
    sleep 0.2
  done
  return 1
}

session_stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  local i
  for ((i = 0; i < 50; i++)); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

session_stop() {
  session_stop_program
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  session_pids=()
}
