# shellcheck shell=bash
# Sourced by the scripts that test on a fresh Debian 12: a minbase root made
# by debootstrap from this machine's mirror, with the host's /proc, /dev
# (with /dev/pts and /dev/shm) and /sys inside, and commands run in it with
# a clean environment:
#   trap debian_root_unmount EXIT
#   debian_root_make ROOT    debian_root_run ROOT [NAME=VALUE...] COMMAND...
debian_root_mounts=()

debian_root_make() {
  local root=$1 mirror fs
  mirror=$(awk '$1 == "URIs:" { print $2; exit }' /etc/apt/sources.list.d/debian.sources \
    2>/dev/null || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  # A run killed before its trap leaves the host's /dev mounted inside:
  # removing the old root would then remove the host's devices.
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r m; do umount "$m" || umount --lazy "$m"; done
  rm -rf "$root"
  mkdir -p "$root"
  echo "== debootstrap --variant=minbase bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; return 1; }
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
  fi
  # As on a machine: / a mount point of its own (a mount namespace can
  # then make it private), pseudo-terminals and shared memory under /dev.
  mount --bind "$root" "$root"
  debian_root_mounts+=("$root")
  for fs in proc dev dev/pts dev/shm sys; do
    mount --bind "/$fs" "$root/$fs"
    debian_root_mounts+=("$root/$fs")
  done
}

# The environment holds only what is named: no locale unless given one.
debian_root_run() {
  local root=$1
  shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
}

debian_root_unmount() {
  local i
  for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
    # A program the tests started may still be ending in there.
    umount "${debian_root_mounts[i]}" || umount --lazy "${debian_root_mounts[i]}" || true
  done
  debian_root_mounts=()
}
