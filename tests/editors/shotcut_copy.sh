# shellcheck shell=bash
# Shotcut 22.12 reads filter descriptions only from share/shotcut/qml beside
# its own program (the folder of /proc/self/exe, so a symbolic link does not
# do). shotcut_copy DIR FILTER_DIR makes DIR/bin/shotcut, a copy of the
# program, with a share/shotcut of links to Shotcut's own files plus
# FILTER_DIR among the filters, and prints the program's path.
shotcut_copy() {
  local dir=$1 filter=$2 e
  mkdir -p "$dir/bin" "$dir/share/shotcut/qml/filters"
  cp /usr/bin/shotcut "$dir/bin/"
  for e in /usr/share/shotcut/*; do
    [ "${e##*/}" = qml ] || ln -s "$e" "$dir/share/shotcut/"
  done
  for e in /usr/share/shotcut/qml/*; do
    [ "${e##*/}" = filters ] || ln -s "$e" "$dir/share/shotcut/qml/"
  done
  for e in /usr/share/shotcut/qml/filters/*; do
    [ "${e##*/}" = "${filter##*/}" ] || ln -s "$e" "$dir/share/shotcut/qml/filters/"
  done
  ln -s "$filter" "$dir/share/shotcut/qml/filters/"
  echo "$dir/bin/shotcut"
}
