#!/usr/bin/env bash
# The packages on a fresh Debian 12: debootstrap makes one in
# build/package-test/, apt-get installs build/package/packages/*.deb there
# with FFmpeg, melt, GStreamer and GES. FFmpeg, melt and GStreamer's frei0r
# wrapper must find the frei0r plug-in with no FREI0R_PATH, melt the native
# service, gst-inspect-1.0 and ges-launch-1.0 the element veilwashfade with
# no GST_PLUGIN_PATH; veilwash-render must find the module, the editors their
# descriptions. The frei0r plug-in alone must pull in neither MLT nor
# GStreamer. Needs root and Debian's mirror; takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
ls build/package/packages/*.deb >/dev/null 2>&1 || bash scripts/package.sh
command -v debootstrap >/dev/null || bash scripts/setup.sh

source scripts/debian-root.sh

root=$PWD/build/package-test/root
trap debian_root_unmount EXIT
debian_root_make "$root"
mkdir -p "$root/tmp/packages"
cp build/package/packages/*.deb "$root/tmp/packages/"

in_root() { debian_root_run "$root" LANG=C.UTF-8 "$@"; }
in_root apt-get update -q >/dev/null
# What the frei0r plug-in alone would bring, asked before anything else is
# installed: none of MLT or GStreamer.
echo "== apt-get install --simulate frei0r-plugin-veilwash"
in_root sh -c 'apt-get install --simulate -q --no-install-recommends \
  /tmp/packages/frei0r-plugin-veilwash_*.deb' >"$root.frei0r-alone.log" 2>&1 ||
  { tail -30 "$root.frei0r-alone.log"; exit 1; }
if grep -E '^Inst (libmlt|libgst|gstreamer)' "$root.frei0r-alone.log"; then
  echo "FAIL: frei0r-plugin-veilwash pulls in MLT or GStreamer" >&2
  exit 1
fi
echo "ok: frei0r-plugin-veilwash alone brings neither MLT nor GStreamer"

echo "== apt-get install ./tmp/packages/*.deb ffmpeg melt gstreamer1.0-tools ges1.0-tools"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  /tmp/packages/*.deb ffmpeg melt gstreamer1.0-tools gstreamer1.0-plugins-base \
  gstreamer1.0-plugins-bad ges1.0-tools' >"$root.apt.log" 2>&1 ||
  { tail -30 "$root.apt.log"; exit 1; }
grep -E '^(Setting up (libveilwash|veilwash|frei0r-plugin-veilwash|gstreamer1.0-veilwash|mlt-veilwash))' \
  "$root.apt.log"

echo "== installed"
in_root dpkg -L libveilwash0 libveilwash-dev veilwash-render frei0r-plugin-veilwash \
  gstreamer1.0-veilwash mlt-veilwash |
  grep -E 'libveilwash\.so|veilwash\.h|veilwash-render|frei0r-1|gstreamer-1.0/|mlt-7|kdenlive|shotcut'
in_root ldconfig -p | grep libveilwash
in_root man -w veilwash-render 2>/dev/null || ls "$root/usr/share/man/man1/veilwash-render.1.gz"

# Halfway through a 2 s fade: the colour bytes of "abcd" halve.
printf 'abcd' >"$root/tmp/pixel.rgba"
check() {
  local what=$1 expected=$2 got=$3
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what wrote '$got', not '$expected'" >&2
    exit 1
  fi
  echo "ok: $what"
}
check "veilwash-render" 011d "$(in_root veilwash-render --size 1x1 --duration 2 --time 1 --raw /tmp/pixel.rgba)"

row=$(printf 'abcd%.0s' $(seq 32))
printf '%s' "$row" >"$root/tmp/row.rgba"
half=$(printf '011d%.0s' $(seq 32))
check "ffmpeg, no FREI0R_PATH" "$half" "$(in_root ffmpeg -nostdin -hide_banner -loglevel error \
  -f rawvideo -pix_fmt rgba -video_size 32x1 -i /tmp/row.rgba \
  -vf 'frei0r=veilwash:y|n|2000|-1000' -f rawvideo -pix_fmt rgba -)"

# A 32 x 16 frame of "abcd" in a NUT file for melt (which cannot read raw
# frames), and a profile of that size with the description melt needs.
in_root sh -c 'for i in $(seq 16); do cat /tmp/row.rgba; done >/tmp/block.rgba'
in_root ffmpeg -nostdin -loglevel error -f rawvideo -pix_fmt rgba -video_size 32x16 \
  -framerate 25 -i /tmp/block.rgba -c:v rawvideo -pix_fmt rgba /tmp/block.nut
printf '%s\n' description=32x16 width=32 height=16 progressive=1 sample_aspect_num=1 \
  sample_aspect_den=1 display_aspect_num=2 display_aspect_den=1 frame_rate_num=25 \
  frame_rate_den=1 colorspace=709 >"$root/tmp/profile"
in_root melt -silent -profile /tmp/profile /tmp/block.nut -filter frei0r.veilwash duration=2 \
  start=-1 -consumer avformat:/tmp/melt.rgba f=rawvideo vcodec=rawvideo pix_fmt=rgba \
  real_time=0 >/dev/null 2>&1
check "melt, no FREI0R_PATH" "$(for i in $(seq 16); do printf '%s' "$half"; done)" \
  "$(cat "$root/tmp/melt.rgba")"
# The native service, found in MLT's own module folder: halfway through a
# 50-frame fade that began 25 frames before the first.
in_root melt -query filter=veilwash >"$root/tmp/query.yml" 2>/dev/null
grep -q 'identifier: veilwash' "$root/tmp/query.yml" ||
  { echo "FAIL: melt -query filter=veilwash does not describe the service" >&2; exit 1; }
in_root melt -silent -profile /tmp/profile /tmp/block.nut -filter veilwash duration=50 \
  start=-25 -consumer avformat:/tmp/melt-native.rgba f=rawvideo vcodec=rawvideo pix_fmt=rgba \
  real_time=0 >/dev/null 2>&1
check "melt, the native service" "$(for i in $(seq 16); do printf '%s' "$half"; done)" \
  "$(cat "$root/tmp/melt-native.rgba")"

in_root gst-launch-1.0 -q filesrc location=/tmp/row.rgba ! rawvideoparse format=rgba width=32 \
  height=1 framerate=25/1 ! frei0r-filter-veilwash duration=2 start=-1 ! \
  filesink location=/tmp/gst.rgba
check "gst-launch-1.0, no FREI0R_PATH" "$half" "$(cat "$root/tmp/gst.rgba")"
# GStreamer's own folder: no GST_PLUGIN_PATH.
in_root gst-inspect-1.0 veilwashfade >"$root/tmp/inspect.txt" 2>&1 ||
  { cat "$root/tmp/inspect.txt" >&2; echo "FAIL: gst-inspect-1.0 does not find veilwashfade" >&2; exit 1; }
grep -q 'Filter/Effect/Video' "$root/tmp/inspect.txt" ||
  { echo "FAIL: veilwashfade is not a video effect" >&2; exit 1; }
echo "ok: gst-inspect-1.0 veilwashfade, no GST_PLUGIN_PATH"
# A white test clip faded out with no duration: every frame black (I420:
# luma 16, chroma 128), five frames of 8 x 2.
in_root ges-launch-1.0 +track video restrictions="video/x-raw,width=8,height=2,framerate=25/1,format=I420" \
  +test-clip white duration=0.2 +effect "veilwashfade fade-in=false duration=0" \
  --videosink "filesink location=/tmp/ges.raw" >"$root/tmp/ges.log" 2>&1 ||
  { tail -20 "$root/tmp/ges.log" >&2; echo "FAIL: ges-launch-1.0" >&2; exit 1; }
black=$(for i in $(seq 5); do printf '10%.0s' $(seq 16); printf '80%.0s' $(seq 8); done)
check "ges-launch-1.0 +effect veilwashfade" "$black" "$(od -An -v -tx1 "$root/tmp/ges.raw" | tr -d ' \n')"
for f in /usr/share/kdenlive/effects/veilwash_fadein.xml /usr/share/kdenlive/effects/veilwash_fadeout.xml \
  /usr/share/kdenlive/effects/veilwash.xml /usr/share/shotcut/qml/filters/veilwash/meta_fadein.qml \
  /usr/share/shotcut/qml/filters/veilwash/meta_fadeout.qml /usr/share/shotcut/qml/filters/veilwash/meta.qml; do
  [ -f "$root$f" ] || { echo "FAIL: $f missing" >&2; exit 1; }
done
echo "ok: the editors' descriptions in /usr/share"
# Beside Pitivi's own package, where it reads its system plug-ins.
pitivi_plugins=$(echo "$root"/usr/lib/*/pitivi/python/plugins)
[ -f "$pitivi_plugins/veilwash/veilwash.plugin" ] && [ -f "$pitivi_plugins/veilwash/veilwash.py" ] ||
  { echo "FAIL: the Pitivi plug-in is missing from /usr/lib/<multiarch>/pitivi/python/plugins" >&2; exit 1; }
echo "ok: the Pitivi plug-in beside Pitivi's own"
echo "package test: passed"
