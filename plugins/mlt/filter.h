// The MLT filter service veilwash.
#pragma once

extern "C" {
#include <framework/mlt.h>
}

namespace vwmlt {

mlt_filter createFilter(mlt_profile profile, mlt_service_type type, const char* id,
                        const void* arg);

}  // namespace vwmlt
