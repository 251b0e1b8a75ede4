#include "core/kernels/yuv_plan.h"

#include "core/fade_math.h"
#include "core/kernels/levels.h"

namespace veilwash {
namespace {

// The magnitudes' multiplier and patches, from the RGBA plan of the same
// factor, then every moving kind's table checked against them.
void planVector(YuvPlan& plan, double factor) {
    if (!(factor >= 0.0 && factor < 1.0)) {
        return;  // outside 0..1 (a host that holds time within the fade never is)
    }
    // The product alone, or with patches: the two kinds this kernel has.
    bool exact = false;
    const FadePlan magnitudes = makeProductPlan(factor, false, exact);
    if (!exact || magnitudes.shift != 0) {
        return;
    }
    plan.multiplier = magnitudes.multiplier;
    plan.patches = magnitudes.kind == PlanKind::ScalePatched ? magnitudes.patches : 0;
    for (int p = 0; p < plan.patches; ++p) {
        plan.patchValue[p] = magnitudes.patchValue[p];
        plan.patchDelta[p] = magnitudes.delta;
    }
    for (int kind = 0; kind < kSampleKinds; ++kind) {
        if (!plan.moves[kind]) continue;
        for (int v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            if (yuvVectorFormula(plan, static_cast<Sample>(kind), value) != plan.table[kind][v]) {
                return;
            }
        }
    }
    plan.vector = true;
}

}  // namespace

std::uint8_t yuvVectorFormula(const YuvPlan& plan, Sample kind, std::uint8_t value) {
    const int k = static_cast<int>(kind);
    if (!plan.moves[k]) {
        return value;
    }
    const int d = value - plan.black[k];
    const int a = d < 0 ? -d : d;
    // 16-bit lanes: the product's high half, then the patches' deltas.
    auto q = static_cast<std::int16_t>((static_cast<std::uint32_t>(a) * plan.multiplier) >> 16);
    for (int p = 0; p < plan.patches; ++p) {
        if (a == plan.patchValue[p]) q = static_cast<std::int16_t>(q + plan.patchDelta[p]);
    }
    const int moved = plan.black[k] + (d < 0 ? -q : q);
    return static_cast<std::uint8_t>(moved < 0 ? 0 : (moved > 255 ? 255 : moved));
}

YuvPlan makeYuvPlan(double factor, YuvRange range, bool alphaOnly, Simd simd) {
    YuvPlan plan{};
    plan.black[static_cast<int>(Sample::Luma)] = lumaBlack(range);
    plan.black[static_cast<int>(Sample::Chroma)] = kChromaBlack;
    plan.black[static_cast<int>(Sample::Alpha)] = 0;
    for (int kind = 0; kind < kSampleKinds; ++kind) {
        const bool moves = (kind == static_cast<int>(Sample::Alpha)) == alphaOnly;
        plan.moves[kind] = moves;
        bool identity = true;
        for (int v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            std::uint8_t out = value;
            if (moves) {
                out = alphaOnly ? scaleByte(value, factor)
                                : fadeSample(value, plan.black[kind], factor);
            }
            plan.table[kind][v] = out;
            identity = identity && out == value;
        }
        plan.copy[kind] = identity;
    }
    const Level& level = levelOf(simd);
    // Only a level with a vector kernel needs the vector formula checked,
    // a search and a pass over every kind's table that each frame would pay.
    if (level.yuvVector != nullptr) planVector(plan, factor);
    plan.level = level.id;
    plan.kernel = plan.vector ? level.yuvVector : level.yuvTable;
    return plan;
}

}  // namespace veilwash
