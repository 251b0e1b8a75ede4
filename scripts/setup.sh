#!/usr/bin/env bash
# Installs whatever a fresh Debian 12 machine lacks to build and test veilwash.
# Safe to run again: packages already present are left alone. Only installing
# needs root; with everything present any user passes straight through.
set -euo pipefail

need=(build-essential cmake ninja-build git pkg-config
      googletest libgtest-dev libbenchmark-dev
      g++-mingw-w64-i686-posix binutils-mingw-w64-i686
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
      clang clang-format llvm lld libclang-rt-dev valgrind libstb-dev libfast-float-dev
      libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libexif-dev libacl1-dev acl
      wine wine32:i386 wine64 xauth
      frei0r-plugins-dev ffmpeg melt libmlt-dev gstreamer1.0-tools
      libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
      gstreamer1.0-plugins-base gstreamer1.0-plugins-bad locales hyperfine
      shellcheck dpkg-dev file lintian help2man debootstrap python3 python3-av
      kdenlive shotcut pitivi ges1.0-tools python3-pyatspi xvfb xdotool dbus)

missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: install them as root, e.g.:" >&2
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    echo "  dpkg --add-architecture i386 && apt-get update" >&2
  fi
  echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
# Another apt run (an unattended upgrade, a second checkout) may hold the lock.
apt=(apt-get -q -o DPkg::Lock::Timeout=1200)
"${apt[@]}" update
echo "setup: installing ${missing[*]}"
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
