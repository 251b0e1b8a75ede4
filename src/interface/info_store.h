// The instance record behind every handle.
#pragma once

#include <cstdint>

#include "core/kernels/plan.h"
#include "veilwash.h"

enum : std::size_t { kErrorTextSize = VEILWASH_ERROR_TEXT_SIZE };

// The first nine fields are the settings, the binding and the error text, in
// their designed order; no host sees them, since veilwash.h keeps the record
// opaque. The sizes after them let rendering notice a size change that would
// otherwise read past the bound image or write past the frame buffer.
struct InfoStore {
    const std::uint8_t* inputPixels;
    std::uint8_t* frameBuffer;
    double duration;
    std::int32_t inputStride;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t fadein;
    std::uint8_t alphafade;
    char lastError[kErrorTextSize];

    std::int32_t boundWidth;
    std::int32_t boundHeight;
    std::int32_t bufferWidth;
    std::int32_t bufferHeight;
    std::uint8_t simd;  // the vector kernels this processor runs, asked once

    // The last frame's plan, and the factor's bits and mode it was made for: a
    // frame whose factor has the same bits (a time rendered again) reuses it.
    // The factor is not clamped, so a still past the end makes a new plan.
    std::uint8_t planMade;
    std::uint8_t planAlphaOnly;
    std::uint64_t planFactorBits;
    veilwash::FadePlan plan;
};
