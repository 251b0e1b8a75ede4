/*
 * Validates the host's image description before touching the binding, so a refusal returns ahead
 * of all four assignments.
 */
#include "fade/binding.h"

#include "interface/last_error.h"
#include "interface/messages.h"

namespace veilwash {

std::int32_t bindInput(InfoStore& store, std::int32_t index, std::int32_t width,
                       std::int32_t height, const std::uint8_t* pixels, std::int32_t stride) {
    if (index != 0) {
        return refuse(store, messages::kBadIndex);
    }
    if (height != store.height || width != store.width) {
        return refuse(store, messages::kOtherDimensions);
    }
    if (pixels == nullptr) {
        return refuse(store, messages::kNullImage);
    }
    // Only the address is kept, so the host's pixels must stay valid for as long as they are read
    // through it.
    store.inputPixels = pixels;
    store.inputStride = stride;
    store.boundWidth = width;
    store.boundHeight = height;
    return VEILWASH_OK;
}

}  // namespace veilwash
