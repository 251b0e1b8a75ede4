#!/usr/bin/env bash
# Installs whatever a fresh Debian 12 machine lacks to build and test veilwash.
# Safe to run again: packages already present are left alone.
set -euo pipefail

need=(build-essential cmake ninja-build git pkg-config
      googletest libgtest-dev libbenchmark-dev
      g++-mingw-w64-i686-posix binutils-mingw-w64-i686
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
      clang llvm libclang-rt-dev valgrind libstb-dev libfast-float-dev
      libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev
      wine wine32:i386 wine64 xauth
      frei0r-plugins-dev ffmpeg melt libmlt-dev gstreamer1.0-tools
      gstreamer1.0-plugins-base gstreamer1.0-plugins-bad locales hyperfine)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: run as root (it installs packages with apt-get)" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  updated=0
fi

missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || [ "${updated:-1}" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi
