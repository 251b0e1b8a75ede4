/* The public header must compile as plain C99 on every platform, and each
 * entry point must have the type of its _fn typedef: a drift of signature or
 * calling convention between the two is a constraint violation, which
 * -pedantic-errors makes a build failure. */
#include "veilwash.h"

int veilwash_header_check(void);
int veilwash_header_check(void) {
    const struct {
        mfilter_initInfoStore_fn initInfoStore;
        mfilter_releaseInfoStore_fn releaseInfoStore;
        mfilter_open_fn open;
        mfilter_close_fn close;
        mfilter_endReadFrame_fn endReadFrame;
        mfilter_nextFrame_fn nextFrame;
        mfilter_getInputCount_fn getInputCount;
        mfilter_getLastError_fn getLastError;
        mfilter_setParam_fn setParam;
        mfilter_setInputImage_fn setInputImage;
        mfilter_beginReadFrame_fn beginReadFrame;
    } entryPoints = {mfilter_initInfoStore, mfilter_releaseInfoStore, mfilter_open,
                     mfilter_close,         mfilter_endReadFrame,     mfilter_nextFrame,
                     mfilter_getInputCount, mfilter_getLastError,     mfilter_setParam,
                     mfilter_setInputImage, mfilter_beginReadFrame};
    InfoStore* store = 0;
    (void)store;
    return (entryPoints.initInfoStore != 0) + VEILWASH_OK + VEILWASH_REFUSED +
           VEILWASH_ERROR_TEXT_SIZE;
}
