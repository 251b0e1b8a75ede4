/* The public header must compile as plain C99 on every platform. */
#include "veilwash.h"

int veilwash_header_check(void);
int veilwash_header_check(void) {
    mfilter_setParam_fn set = 0;
    InfoStore *store = 0;
    (void)set;
    (void)store;
    return VEILWASH_OK + VEILWASH_REFUSED + VEILWASH_ERROR_TEXT_SIZE;
}
