/* A host that links against the installed module (an import library on
 * Windows, the shared library elsewhere) and calls it directly, without
 * resolving by name. */
#include <stdio.h>

#include "veilwash.h"

int main(void) {
    unsigned char image[2 * 4] = {200, 100, 50, 255, 10, 20, 30, 40};
    InfoStore* vw = NULL;
    unsigned char* frame = NULL;
    int32_t stride = 0;

    if (mfilter_initInfoStore(&vw) != VEILWASH_OK) return 1;
    mfilter_setParam(vw, "width", "2");
    mfilter_setParam(vw, "height", "1");
    mfilter_setParam(vw, "duration", "4");
    if (mfilter_setInputImage(vw, 0, 0.0, 2, 1, image, 8) != VEILWASH_OK ||
        mfilter_beginReadFrame(vw, 1.0, &frame, &stride) != VEILWASH_OK) {
        fprintf(stderr, "%s\n", mfilter_getLastError(vw));
        return 1;
    }
    printf("linked_host: rgba=%d,%d,%d,%d,%d,%d,%d,%d stride=%d inputs=%d\n", frame[0], frame[1],
           frame[2], frame[3], frame[4], frame[5], frame[6], frame[7], (int)stride,
           (int)mfilter_getInputCount(vw));
    mfilter_releaseInfoStore(vw);
    return 0;
}
