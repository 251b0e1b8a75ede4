/*
 * Tabulates a YUV fade for each kind of sample and flags the tables that change nothing.
 */
#include "fade/kernels/yuv_plan.h"

#include "fade/fade_math.h"

namespace veilwash {

YuvPlan makeYuvPlan(double factor, YuvRange range, bool alphaOnly) {
    YuvPlan plan{};
    const std::uint8_t black[2] = {lumaBlack(range), kChromaBlack};
    for (int kind = 0; kind < kSampleKinds; ++kind) {
        // True for alpha in an alpha fade, and for luma and chroma in a colour fade. `black` has
        // no alpha entry and needs none: it is read only in colour fades.
        const bool moves = (kind == static_cast<int>(Sample::Alpha)) == alphaOnly;
        bool identity = true;
        for (int v = 0; v < 256; ++v) {
            const auto value = static_cast<std::uint8_t>(v);
            std::uint8_t out = value;
            if (moves) {
                out = alphaOnly ? scaleByte(value, factor) : fadeSample(value, black[kind], factor);
            }
            plan.table[kind][v] = out;
            identity = identity && out == value;
        }
        plan.copy[kind] = identity;
    }
    return plan;
}

}  // namespace veilwash
