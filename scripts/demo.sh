#!/usr/bin/env bash
# The README's main command: installs what is missing, builds every preset,
# makes the project's test card and fades it in and out, colour and alpha,
# through the module into four contact sheets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

bin=build/native/bin
out=build/demo
mkdir -p "$out"
"$bin/veilwash-testcard" "$out/test-card.png"

sheets=()
for target in colour alpha; do
  alpha=()
  if [ "$target" = alpha ]; then alpha=(--alpha); fi
  for fade in in out; do
    sheet="$out/$target-fade-$fade.png"
    "$bin/veilwash-render" "$out/test-card.png" --fade "$fade" "${alpha[@]}" \
      --duration 2 --fps 25 --sheet "$sheet" --quiet
    sheets+=("$(pwd)/$sheet")
  done
done

echo "test card: $(pwd)/$out/test-card.png"
echo "contact sheets (2 s at 25 fps, every tenth frame):"
printf '  %s\n' "${sheets[@]}"
