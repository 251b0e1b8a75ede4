#!/usr/bin/env bash
# The MLT service veilwash beside MLT's own brightness filter, each fading
# every frame of a yuv422 pipeline, with one thread and in slices
# (threads=1, threads=0), pinned to CORES (default: the last seven), with
# MLT's slice pool sized to them. First the filters alone, called as MLT
# calls them (Google Benchmark); then melt itself, run interleaved (every
# variant once a round, the order turning each round): a variant's cost is,
# per round, its time less that round's run without a filter, divided by the
# frames; the table shows the median over the rounds (side_by_side.sh).
# Usage: bench/mlt.sh BUILD_DIR (ROUNDS=9 CORES=8-14 by default)
set -euo pipefail
build=$(cd "${1:-build/native}" && pwd)
rounds=${ROUNDS:-9}
last=$(( $(nproc --all) - 1 ))
cores=${CORES:-$(( last >= 6 ? last - 6 : 0 ))-$last}
# MLT sizes its pool by the processors online, not by those it may use.
MLT_SLICES_COUNT=$(taskset -c "$cores" nproc)
export MLT_SLICES_COUNT

echo "== the filters as MLT calls them, cores $cores, $MLT_SLICES_COUNT slices"
taskset -c "$cores" "$build/bin/veilwash_mlt_bench" --benchmark_min_time=0.2 | \
  sed -n '/^A filter/,$p'
work=$build/bench-melt
rm -rf "$work" && mkdir -p "$work/modules"

# MLT reads one module folder: links to MLT's own modules and to ours.
for m in "$(pkg-config --variable=moduledir mlt-framework-7)"/*.so; do ln -s "$m" "$work/modules/"; done
ln -s "$build"/mlt/lib/*/mlt-7/libmltveilwash.so "$work/modules/"
export MLT_REPOSITORY=$work/modules

profile() {  # name width height
  printf 'description=%s\nwidth=%s\nheight=%s\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\ndisplay_aspect_den=9\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=709\n' \
    "$1" "$2" "$3" > "$work/$1"
}
profile 1080p 1920 1080
profile 2160p 3840 2160

# shellcheck source=bench/side_by_side.sh
source "$(dirname "$0")/side_by_side.sh"
for size in 1080p 2160p; do
  frames=$([ $size = 1080p ] && echo 500 || echo 150)
  melt="melt -silent -profile $work/$size color:0x806040ff out=$(( frames - 1 ))"
  consumer="-consumer avformat:/dev/null f=rawvideo vcodec=rawvideo pix_fmt=yuyv422 real_time=-1"
  side_by_side "melt yuv422 $size" "$frames" "$rounds" "$cores" \
    none "$melt $consumer" \
    "brightness threads=1" "$melt -filter brightness 'level=0=0;$frames=1' threads=1 $consumer" \
    "veilwash threads=1" "$melt -filter veilwash duration=$frames threads=1 $consumer" \
    "brightness threads=0" "$melt -filter brightness 'level=0=0;$frames=1' threads=0 $consumer" \
    "veilwash threads=0" "$melt -filter veilwash duration=$frames threads=0 $consumer"
done
