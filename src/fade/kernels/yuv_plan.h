// What one frame's YUV fade does to each sample value, per kind of sample.
// Built once per frame from the exact formulas.
#pragma once

#include <cstdint>

#include "fade/yuv_math.h"

namespace veilwash {

enum class Sample : std::uint8_t { Luma, Chroma, Alpha };
constexpr int kSampleKinds = 3;

// The kinds of a row's samples in the order they repeat from its first
// byte: YUY2 is luma, chroma; AYUV alpha, luma, chroma, chroma; a plane is
// one kind.
struct SampleOrder {
    std::uint8_t period;  // 1, 2 or 4
    Sample kinds[4];
};

constexpr SampleOrder kLumaPlane{1, {Sample::Luma}};
constexpr SampleOrder kChromaPlane{1, {Sample::Chroma}};  // also NV12's interleaved UV
constexpr SampleOrder kAlphaPlane{1, {Sample::Alpha}};
constexpr SampleOrder kYuyv{2, {Sample::Luma, Sample::Chroma}};
constexpr SampleOrder kUyvy{2, {Sample::Chroma, Sample::Luma}};
constexpr SampleOrder kAyuv{4, {Sample::Alpha, Sample::Luma, Sample::Chroma, Sample::Chroma}};

struct YuvPlan {
    // The answer for every sample value: the exact formula, nothing else.
    std::uint8_t table[kSampleKinds][256];
    // That kind's table is the identity.
    bool copy[kSampleKinds];
};

// A colour fade moves luma and chroma and keeps alpha; an alpha fade scales
// alpha alone.
YuvPlan makeYuvPlan(double factor, YuvRange range, bool alphaOnly);

}  // namespace veilwash
