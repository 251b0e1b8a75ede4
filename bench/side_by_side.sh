# shellcheck shell=bash
# Sourced by the benchmark scripts: commands timed side by side in one run.
# side_by_side TITLE FRAMES ROUNDS CORES NAME COMMAND [NAME COMMAND]...
# runs every command once a round, in an order that turns each round,
# pinned to CORES; the first command is the baseline, and each other's
# figure is the median over the rounds of its time less the same round's
# baseline, divided by FRAMES: what it adds to a frame.
side_by_side() {
  local title=$1 frames=$2 rounds=$3 cores=$4
  shift 4
  local names=() commands=()
  while [ $# -ge 2 ]; do names+=("$1"); commands+=("$2"); shift 2; done
  local n=${#names[@]} log r i v start
  log=$(mktemp)
  for (( r = 0; r < rounds; r++ )); do
    for (( i = 0; i < n; i++ )); do
      v=$(( (i + r) % n ))
      start=$(date +%s%N)
      eval "taskset -c $cores ${commands[$v]}" >/dev/null 2>&1
      printf '%s\t%s\t%s\n' "$r" "$v" $(( ($(date +%s%N) - start) / 1000 )) >>"$log"
    done
  done
  echo "== $title, $frames frames, $rounds rounds, cores $cores: ms added a frame (median)"
  for (( v = 1; v < n; v++ )); do
    awk -F'\t' -v v="$v" -v frames="$frames" '
        $2 == 0 { base[$1] = $3 } $2 == v { mine[$1] = $3 }
        END { for (r in mine) print (mine[r] - base[r]) / 1000 / frames }' "$log" | sort -g |
      awk -v name="${names[$v]}" '{ d[NR] = $1 }
        END { printf "  %-24s %+7.2f ms\n", name, NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2 }'
  done
  rm -f "$log"
}
