#!/usr/bin/env bash
# ctest's emulator for Windows programs: runs one under Wine and passes on
# its output and exit status. A busy Wine now and then fails to start a
# program at all; it then exits with 1, and its start program prints these
# two lines and nothing else:
#   Application could not be started, or no application associated with the specified file.
#   ShellExecuteEx failed: Internal error.
# Now and then, too, the new process loses its wineserver connection before
# the program's first line: Wine prints only "wine client error:…" lines on
# standard error, and the program printed nothing. Only such starts are tried
# again; whatever the program itself does, a failure included, counts the
# first time. The output is held back until the start is
# known to have happened, so that test discovery never reads Wine's lines.
set -u

start_failed() {
  [ "$1" -ne 0 ] || return 1
  # The program never ran: nothing on standard output, and on standard error
  # only Wine's own lines about its server connection.
  if [ ! -s "$out" ] && grep -q '^wine client error:' "$err" &&
     ! grep -v '^wine client error:' "$err" | tr -d '\r\n\t ' | grep -q .; then
    return 0
  fi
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
  echo "wine-emulator: Wine could not start $1 ($( { sed -n 2p "$out"; head -n 1 "$err"; } | tr -d '\r' | head -n 1)); trying again" >&2
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
