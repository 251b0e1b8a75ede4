// Binding the host's input image by reference.
#pragma once

#include <cstdint>

#include "interface/info_store.h"

namespace veilwash {

// Checks index, size and pointer, in that order, and records where the
// image lies; reads no pixel. Returns 0 or the refusal status.
std::int32_t bindInput(InfoStore& store, std::int32_t index, std::int32_t width,
                       std::int32_t height, const std::uint8_t* pixels, std::int32_t stride);

}  // namespace veilwash
