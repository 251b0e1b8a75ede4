// Refusals: the only way binding and rendering report a failure.
#pragma once

#include <cstdint>

#include "interface/info_store.h"

namespace veilwash {

// Replaces the instance's error text with `message` and returns the refusal
// status. Nothing else in the instance changes.
std::int32_t refuse(InfoStore& store, const char* message);

}  // namespace veilwash
