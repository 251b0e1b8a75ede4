#include "fade/render.h"

#include "fade/fade_math.h"
#include "fade/frame_buffer.h"
#include "fade/kernels/plan.h"
#include "fade/kernels/select.h"
#include "interface/last_error.h"
#include "interface/messages.h"

namespace veilwash {
namespace {

// Row r of the bound image. Unsigned arithmetic, so a negative stride or a
// product past 2^31 on a 32-bit host still lands on the right address.
const std::uint8_t* inputRow(const InfoStore& store, std::int32_t row) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(store.inputPixels);
    const std::uintptr_t offset = static_cast<std::uintptr_t>(row) *
                                  static_cast<std::uintptr_t>(static_cast<std::intptr_t>(store.inputStride));
    return reinterpret_cast<const std::uint8_t*>(base + offset);
}

// Frames larger than this would only push the host's data out of the caches.
constexpr std::size_t kStreamingBytes = std::size_t{16} << 20;

// One pass: each input row is read once and its faded copy written once.
void fadeRows(const InfoStore& store, double factor) {
    const std::size_t rowBytes = static_cast<std::size_t>(store.width) * 4;
    if (rowBytes == 0) {
        return;  // no bytes, however many rows
    }
    FadePlan plan = makePlan(factor, store.alphafade != 0);
    plan.streamStores = rowBytes * static_cast<std::size_t>(store.height) >= kStreamingBytes;
    const RowKernel kernel = chooseKernel(plan, static_cast<Simd>(store.simd));
    std::uint8_t* out = store.frameBuffer;
    for (std::int32_t r = 0; r < store.height; ++r) {
        kernel(plan, inputRow(store, r), out, rowBytes);
        out += rowBytes;
    }
    finishFrame(plan);
}

}  // namespace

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
    if (!ensureFrameBuffer(store)) {
        return refuse(store, messages::kNoFrameBuffer);
    }
    fadeRows(store, fadeFactor(time, store.duration, store.fadein != 0));
    *frame = store.frameBuffer;
    *stride = store.width * 4;
    return VEILWASH_OK;
}

}  // namespace veilwash
