#!/usr/bin/env bash
# Shows, with melt alone, the race in MLT 7.12's avformat consumer that
# tests/support/avformat_start.c works around: consumer_start marks the
# consumer "running" only after pthread_create, and the thread, once its
# encoder and file are open, stops at once if the mark is not yet set. A
# small LD_PRELOAD library holds melt for DELAY_US (default 2000) right
# after it creates that thread, as a busy machine may. melt then exits 0
# with an empty file (or, with a longer hold, never exits: the thread has
# ended before the mark is set, and melt waits for it to be cleared).
# Usage: melt-start-race.sh [WORKAROUND.so]: with the workaround preloaded
# too, the render is whole.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/hold.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int pthread_create(pthread_t* t, const pthread_attr_t* a, void* (*fn)(void*), void* arg) {
    int (*create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    void* found = dlsym(RTLD_NEXT, "pthread_create");
    memcpy(&create, &found, sizeof create);
    int rc = create(t, a, fn, arg);
    Dl_info info;
    void* start;
    memcpy(&start, &fn, sizeof start);
    if (dladdr(start, &info) && info.dli_fname && strstr(info.dli_fname, "libmltavformat.so")) {
        const char* hold = getenv("DELAY_US");
        usleep(hold ? (useconds_t)atoi(hold) : 2000);
    }
    return rc;
}
C
cc -shared -fPIC -O2 -o "$work/hold.so" "$work/hold.c" -ldl
preload=$work/hold.so
[ $# -gt 0 ] && preload=$preload:$(readlink -f "$1")
# 25 frames of 16 x 8 RGBA: 12800 bytes when whole.
status=0
LD_PRELOAD=$preload timeout 20 melt -silent color:red out=24 -consumer "avformat:$work/out.raw" \
  f=rawvideo vcodec=rawvideo pix_fmt=rgba real_time=0 width=16 height=8 || status=$?
size=$(stat -c %s "$work/out.raw" 2>/dev/null || echo none)
echo "melt exited $status (124: still running after 20 s), wrote $size bytes of 12800"
[ "$status" -eq 0 ] && [ "$size" = 12800 ]
