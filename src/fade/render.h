// Rendering one frame from the bound image.
#pragma once

#include <cstdint>

#include "interface/info_store.h"

namespace veilwash {

// Copies the bound image into the frame buffer and fades it for `time`.
// On success stores the frame and its stride and returns 0; a refusal
// writes neither out-parameter.
std::int32_t renderFrame(InfoStore& store, double time, std::uint8_t** frame, std::int32_t* stride);

}  // namespace veilwash
