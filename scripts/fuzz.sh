#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each one from its seed
# corpus in fuzz/corpus/, which also holds every input that ever failed.
#   bash scripts/fuzz.sh                  fixed seed and number of executions
#                                         (the test command runs this)
#   bash scripts/fuzz.sh --long [SECONDS] each target for SECONDS (default 600)
#                                         with a fresh seed, keeping what it
#                                         learns in build/fuzz/work/
# A failing input is written to build/fuzz/artifacts/; copy it into the
# target's corpus folder so that every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
seconds=600
case "${1:-}" in
  "") ;;
  --long) long=1; seconds=${2:-600} ;;
  *) echo "usage: $0 [--long [SECONDS]]" >&2; exit 2 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/artifacts

fuzz() {
  local target=$1 runs=$2 max_len=$3
  local work=build/fuzz/work/$target log=build/fuzz/$target.log
  local args=(-max_len="$max_len" -timeout=10 -print_final_stats=1
              -artifact_prefix="build/fuzz/artifacts/$target-")
  if [ "$long" -eq 1 ]; then
    args+=(-max_total_time="$seconds")
  else
    rm -rf "$work"  # a fresh work folder keeps the run deterministic
    args+=(-seed=1 -runs="$runs")
  fi
  mkdir -p "$work"
  echo "== fuzz $target"
  if ! "build/fuzz/bin/fuzz_$target" "${args[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; its input is in build/fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E '^Done|number_of_executed_units|peak_rss' "$log"
}

fuzz conversions 500000 2048
fuzz sequences 100000 4096
fuzz pictures 80000 16384
