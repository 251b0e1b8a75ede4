# shellcheck shell=bash
# The command on the README's table of hosts, in the row that links PAGE,
# with the bars the table escapes made plain again, so that a test can run
# it as a reader would copy it. Usage: readme_row_command README PAGE
readme_row_command() {
  local row
  row=$(grep '^|' "$1" | grep -F "](${2})" | head -n 1)
  [ -n "$row" ] || { echo "the README's table has no row for $2" >&2; return 1; }
  printf '%s\n' "$row" | sed 's/\\|/\x01/g' | awk -F'|' '{ print $5 }' |
    sed -e 's/^ *`//' -e 's/` *$//' -e 's/\x01/|/g'
}
