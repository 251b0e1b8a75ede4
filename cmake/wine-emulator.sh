#!/usr/bin/env bash
# ctest's emulator for Windows programs: runs one under Wine and passes on
# its output and exit status. A busy Wine now and then fails to start a
# program at all; it then exits with 1, and its start program prints these
# two lines and nothing else:
#   Application could not be started, or no application associated with the specified file.
#   ShellExecuteEx failed: Internal error.
# Only that start is tried again; whatever the program itself does, a failure
# included, counts the first time. The output is held back until the start is
# known to have happened, so that test discovery never reads Wine's lines.
set -u

start_failed() {
  [ "$1" -eq 1 ] && [ ! -s "$err" ] || return 1
  local first second rest
  { IFS= read -r first; IFS= read -r second; rest=$(tr -d '\r\n\t ' ); } <"$out"
  [ "$first" = "Application could not be started, or no application associated with the specified file." ] &&
    [[ "$second" == "ShellExecuteEx failed: "* ]] && [ -z "$rest" ]
}

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3 4 5; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  start_failed "$status" || break
  [ "$attempt" -lt 5 ] || break
  echo "wine-emulator: Wine could not start $1 ($(sed -n 2p "$out" | tr -d '\r')); trying again" >&2
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
