#include "interface/last_error.h"

#include <cstdio>

namespace veilwash {

std::int32_t refuse(InfoStore& store, const char* message) {
    // Bounded to the whole array, so the text is always terminated; "%s"
    // keeps a message from ever being read as a format.
    std::snprintf(store.lastError, sizeof store.lastError, "%s", message);
    return VEILWASH_REFUSED;
}

}  // namespace veilwash
