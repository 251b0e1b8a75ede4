#!/usr/bin/env bash
# The test command on a fresh Debian 12, as a new user runs it: debootstrap
# makes a minbase root in build/fresh-test/, a clean clone of this
# checkout's HEAD goes into it, and `bash .ci/run` runs there as root with no
# locale and nothing installed by hand, so the set-up must bring every
# package a test needs. Run it before a change to scripts/setup.sh or to the
# programs the tests start. Needs root and Debian's mirror; the set-up
# installs the editors, Wine and the toolchains, so it takes long.
# FRESH_CPUS (a taskset list such as 0-3) keeps it to those CPUs, and the
# test command's builds to as many jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v debootstrap >/dev/null || bash scripts/setup.sh
source scripts/debian-root.sh
[ "$(id -u)" -eq 0 ] || { echo "fresh-test: needs root (debootstrap, chroot)" >&2; exit 1; }

root=$PWD/build/fresh-test/root
trap debian_root_unmount EXIT
debian_root_make "$root"

# Only what is committed: a clean clone, at this checkout's commit.
commit=$(git rev-parse HEAD)
git clone -q --no-hardlinks "$PWD" "$root/root/veilwash"
git -C "$root/root/veilwash" checkout -q --detach "$commit"
echo "== bash .ci/run at $(git log -1 --format='%h %s' "$commit")"

# Children keep the CPUs their parent has.
[ -z "${FRESH_CPUS:-}" ] || taskset -cp "$FRESH_CPUS" $$ >/dev/null
start=$SECONDS
status=0
debian_root_run "$root" sh -c 'cd /root/veilwash && bash .ci/run' || status=$?
echo "fresh-test: bash .ci/run exited $status after $((SECONDS - start)) s, $SECONDS s in all"
exit "$status"
