/* A minimal host: loads veilwash.dll at run time, fades a 2x2 image in over
 * two seconds and prints the first pixel of each frame. */
#include <stdio.h>
#include <windows.h>

#include "veilwash.h"

/* Shows the order a host follows: resolve the entry points, create an instance, set the
   parameters, hand over the image, then read frames by time. */
int main(void) {
    HMODULE dll = LoadLibraryA("veilwash.dll");
    if (!dll) {
        fprintf(stderr, "cannot load veilwash.dll\n");
        return 1;
    }
/* Declares a local pointer with the entry point's own name, hiding the header's declaration, so
   the calls below go through the loaded DLL. The cast by way of void (*)(void) avoids a compiler
   warning about mismatched function types. */
#define RESOLVE(name) name##_fn name = (name##_fn)(void (*)(void))GetProcAddress(dll, #name)
    RESOLVE(mfilter_initInfoStore);
    RESOLVE(mfilter_setParam);
    RESOLVE(mfilter_setInputImage);
    RESOLVE(mfilter_beginReadFrame);
    RESOLVE(mfilter_getLastError);
    RESOLVE(mfilter_releaseInfoStore);
    if (!mfilter_initInfoStore || !mfilter_setParam || !mfilter_setInputImage ||
        !mfilter_beginReadFrame || !mfilter_getLastError || !mfilter_releaseInfoStore) {
        fprintf(stderr, "veilwash.dll lacks an entry point\n");
        return 1;
    }

    unsigned char image[2 * 2 * 4];
    for (int i = 0; i < (int)sizeof image; ++i) image[i] = 200;

    InfoStore* vw = NULL;
    if (mfilter_initInfoStore(&vw) != VEILWASH_OK) return 1;
    mfilter_setParam(vw, "width", "2");
    mfilter_setParam(vw, "height", "2");
    mfilter_setParam(vw, "duration", "2.0");
    mfilter_setParam(vw, "fadein", "true");
    /* The last argument is the bytes per row: 2 pixels of 4 bytes, so 8. */
    if (mfilter_setInputImage(vw, 0, 0.0, 2, 2, image, 2 * 4) != VEILWASH_OK) {
        fprintf(stderr, "%s\n", mfilter_getLastError(vw));
        return 1;
    }
    /* Five frames at 0, 0.5, 1, 1.5 and 2 s, both ends of the fade included. */
    for (int i = 0; i <= 4; ++i) {
        unsigned char* frame;
        int32_t stride;
        if (mfilter_beginReadFrame(vw, i * 0.5, &frame, &stride) != VEILWASH_OK) {
            fprintf(stderr, "%s\n", mfilter_getLastError(vw));
            return 1;
        }
        printf("t=%.1f rgba=%d,%d,%d,%d stride=%d\n", i * 0.5, frame[0], frame[1], frame[2],
               frame[3], (int)stride);
    }
    /* Must come before FreeLibrary, as the function's code lives in the DLL. */
    mfilter_releaseInfoStore(vw);
    FreeLibrary(dll);
    return 0;
}
