#!/usr/bin/env bash
# Runs into one folder at once from two Wine prefixes (two wineservers, as
# two sessions or machines would be), then native runs beside Wine ones
# when a native build is there. Every run exits 0, no run's own folder is
# left, and the folder holds one run's whole set of frames: the runs took
# turns, and none swept another's own folder while it lived.
# Usage: wine_prefixes.sh SOURCE_DIR TOOL_FOLDER WORK  (WINEPREFIX set, as
# wine_prepare sets it; exit 77 if not)
set -euo pipefail
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) work=$3
first=${WINEPREFIX:-}
[ -n "$first" ] || { echo "needs WINEPREFIX, as scripts/wine-env.sh sets it"; exit 77; }
source "$src/scripts/wine-env.sh"
mkdir -p "$work/second"
wine_prepare "$work/second" >/dev/null
second=$WINEPREFIX
trap 'WINEPREFIX=$second wine_finish' EXIT
rm -rf "$work/data" && mkdir -p "$work/data" && cd "$work/data"

# Run r's picture is 40 + r pixels wide, and its clip 3 or 5 frames long.
runs=12
for ((r = 0; r < runs; r++)); do
  WINEPREFIX=$first wine "$bin/veilwash-testcard.exe" --size $((40 + r))x24 "in$r.png"
done
width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
length() { echo $(( $1 % 2 ? 5 : 3 )); }

# Starts run r into folder $1 under prefix $2 (or natively, "native").
start() {
  local args=("in$3.png" --fade out --frames "$1" --duration "0.$(( $3 % 2 ? 4 : 2 ))" --fps 10)
  if [ "$2" = native ]; then
    "$native" "${args[@]}" 2>"err$3" &
  else
    WINEPREFIX=$2 wine "$bin/veilwash-render.exe" "${args[@]}" 2>"err$3" &
  fi
  pids[$3]=$!
}
# Waits for every run; then the folder $1 holds no run's own folder.
finish() {
  local failed=0
  for ((r = 0; r < runs; r++)); do
    [ -n "${pids[$r]:-}" ] || continue
    wait "${pids[$r]}" || { echo "run $r failed: $(cat "err$r")"; failed=1; }
  done
  pids=()
  if compgen -G "$1/.veilwash-*/" >/dev/null; then
    echo "an own folder is left in $1:" "$1"/.veilwash-*/; failed=1
  fi
  return "$failed"
}

# Then folder $1 holds one run's whole set of frames.
one_set() {
  local w r n f
  w=$(width "$1/frame-0000.png")
  r=$((w - 40))
  n=$(find "$1" -name 'frame-*.png' | wc -l)
  [ "$n" = "$(length "$r")" ] || { echo "run $r wrote $(length "$r") frames; $1 holds $n"; exit 1; }
  for f in "$1"/frame-*.png; do
    [ "$(width "$f")" = "$w" ] || { echo "$f is not run $r's"; exit 1; }
  done
  echo "$1 holds run $r's $n frames"
}

pids=()
for ((r = 0; r < runs; r++)); do
  start shared "$([ $((r % 3)) = 0 ] && echo "$first" || echo "$second")" "$r"
done
finish shared
one_set shared

native=$src/build/native/bin/veilwash-render
if [ ! -x "$native" ]; then
  echo "no native build at $native: native runs left out"
  exit 0
fi
# Native runs take turns with Windows ones once one of those has made its
# lock file there.
start mixed "$first" 0 && finish mixed
for ((r = 0; r < runs; r++)); do
  start mixed "$([ $((r % 2)) = 0 ] && echo native || echo "$first")" "$r"
done
finish mixed
one_set mixed
