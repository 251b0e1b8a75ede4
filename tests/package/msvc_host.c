/* A host as an MSVC-style toolchain builds it (clang in MSVC mode, lld-link
 * with link.exe's defaults), linked to an import library and to no C
 * runtime at all, so that nothing but the import library can resolve the
 * module's entry points. It calls all eleven and writes what it got as one
 * line of text. */
#include "veilwash.h"

#define KERNEL32 __declspec(dllimport)
KERNEL32 void* __stdcall GetStdHandle(unsigned long which);
KERNEL32 int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                 unsigned long* written, void* overlapped);
KERNEL32 void __stdcall ExitProcess(unsigned int code);

/* The C runtime would define it for a program that uses floating point. */
int _fltused;

static char line[256];
static int used;

static void put(const char* text) {
    while (*text && used < (int)sizeof line) line[used++] = *text++;
}

static void putNumber(long value) {
    char digits[12];
    int n = 0;
    if (value < 0) {
        put("-");
        value = -value;
    }
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) {
        char one[2] = {digits[--n], 0};
        put(one);
    }
}

static void finish(unsigned int code) {
    unsigned long written = 0;
    put("\n");
    WriteFile(GetStdHandle((unsigned long)-11), line, (unsigned long)used, &written, 0);
    ExitProcess(code);
}

void host(void) {
    unsigned char image[2 * 4] = {200, 100, 50, 255, 10, 20, 30, 40};
    InfoStore* vw = 0;
    unsigned char* frame = 0;
    int32_t stride = 0;
    int i;

    if (mfilter_initInfoStore(&vw) != VEILWASH_OK || !vw) finish(1);
    mfilter_open(vw);
    mfilter_setParam(vw, "width", "2");
    mfilter_setParam(vw, "height", "1");
    mfilter_setParam(vw, "duration", "4");
    /* A refusal first, so that the message shows the error text's export. */
    if (mfilter_setInputImage(vw, 1, 0.0, 2, 1, image, 8) != VEILWASH_REFUSED) finish(2);
    put(mfilter_getLastError(vw));
    if (mfilter_setInputImage(vw, 0, 0.0, 2, 1, image, 8) != VEILWASH_OK) finish(3);
    if (mfilter_beginReadFrame(vw, 1.0, &frame, &stride) != VEILWASH_OK) finish(4);
    put(" rgba=");
    for (i = 0; i < 8; ++i) {
        if (i) put(",");
        putNumber(frame[i]);
    }
    put(" stride=");
    putNumber(stride);
    put(" inputs=");
    putNumber(mfilter_getInputCount(vw));
    mfilter_endReadFrame(vw);
    mfilter_nextFrame(vw);
    mfilter_close(vw);
    mfilter_releaseInfoStore(vw);
    finish(0);
}
