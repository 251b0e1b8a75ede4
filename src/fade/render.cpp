/*
 * Validates the bound image, obtains a frame buffer, works out the fade factor and fades the image
 * through a plan cached in the store. Every refusal returns before the out-parameters are written.
 * Rendering changes the store's plan and buffer, so calls on one store must not overlap.
 */
#include "fade/render.h"

#include <cstring>

#include "core/fade_image.h"
#include "core/fade_math.h"
#include "fade/frame_buffer.h"
#include "interface/last_error.h"
#include "interface/messages.h"

namespace veilwash {

std::int32_t renderFrame(InfoStore& store, double time, std::uint8_t** frame,
                         std::int32_t* stride) {
    if (store.inputPixels == nullptr) {
        return refuse(store, messages::kNotBound);
    }
    if (store.width < 0 || store.height < 0) {
        return refuse(store, messages::kNegativeSize);
    }
    // Reading past the image the host bound is never an option.
    if (store.width != store.boundWidth || store.height != store.boundHeight) {
        return refuse(store, messages::kSizeChanged);
    }
    // Comes after the size checks, so it only sees dimensions that are not negative and match the
    // bound image.
    if (!ensureFrameBuffer(store)) {
        return refuse(store, messages::kNoFrameBuffer);
    }
    const double factor = fadeFactor(time, store.duration, store.fadein != 0);
    const bool alphaOnly = store.alphafade != 0;
    // Bits, not values: NaN equals itself, and -0.0 is not 0.0.
    std::uint64_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    // `planMade` is needed because a zero-filled store already holds the bits of 0.0 and a colour
    // fade's mode: without it, a first frame with factor 0.0 would use an empty plan.
    if (!store.planMade || store.planFactorBits != bits ||
        (store.planAlphaOnly != 0) != alphaOnly) {
        store.plan = makePlan(factor, alphaOnly, static_cast<Simd>(store.simd));
        store.planFactorBits = bits;
        store.planAlphaOnly = alphaOnly;
        store.planMade = 1;
    }
    fadeImage(store.plan, store.inputPixels, store.inputStride, store.frameBuffer,
              std::ptrdiff_t{store.width} * 4, store.width, store.height);
    *frame = store.frameBuffer;
    *stride = store.width * 4;
    return VEILWASH_OK;
}

}  // namespace veilwash
