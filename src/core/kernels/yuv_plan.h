// What one frame's YUV fade does to each sample value, per kind of sample.
// Built once per frame from the exact formulas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"
#include "core/yuv_math.h"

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

struct YuvPlan;
// `bytes` bytes of one row, its samples of the kinds the order gives from
// the row's first byte, faded as the plan says.
using YuvRowKernel = void (*)(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                              std::uint8_t* dst, std::size_t bytes);

struct YuvPlan {
    // The level the plan was made for, and its kernel there.
    Simd level;
    YuvRowKernel kernel;
    // The answer for every sample value: the exact formula, nothing else.
    std::uint8_t table[kSampleKinds][256];
    // That kind's table is the identity.
    bool copy[kSampleKinds];

    // Vector plans: with d = v - black[kind], a = |d| and
    // q = ((a * multiplier) >> 16) moved by `patches` deltas where a is one
    // of the patched values, each sample of a kind that moves becomes
    // black + sign(d) * q, clamped to 0..255, and the others keep their
    // value. For a factor f in 0..1, trunc(d * f) is sign(d) * floor(a * f)
    // exactly (negation is exact in IEEE double), and floor(a * f) is the
    // RGBA byte rule, whose multiplier and patches the RGBA plan finds; the
    // result is then checked against every table. Only at a level with a
    // vector kernel; elsewhere `vector` is false.
    bool vector;
    std::uint16_t multiplier;
    int patches;
    std::uint8_t patchValue[FadePlan::kMaxPatches];
    std::int16_t patchDelta[FadePlan::kMaxPatches];
    std::uint8_t black[kSampleKinds];  // alpha's is 0
    bool moves[kSampleKinds];
};

// The vector plan's answer for one value, exactly as the kernels compute it.
std::uint8_t yuvVectorFormula(const YuvPlan& plan, Sample kind, std::uint8_t value);

// A colour fade moves luma and chroma and keeps alpha; an alpha fade scales
// alpha alone. The kernel is the level's fastest that is exact for the plan.
YuvPlan makeYuvPlan(double factor, YuvRange range, bool alphaOnly, Simd simd);

}  // namespace veilwash
