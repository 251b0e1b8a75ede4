#include "fade/kernels/plan.h"

#include <initializer_list>

#include "fade/fade_math.h"

namespace veilwash {
namespace {

constexpr std::uint32_t kOne = 1u << 24;  // the multiplier of factor 1

// The affine formula for one byte, exactly as every vector kernel computes it.
std::uint8_t affineByte(std::uint32_t v, std::uint32_t high, std::uint32_t low) {
    return static_cast<std::uint8_t>((v * high + ((v * low) >> 16)) >> 8);
}

std::uint8_t patchDelta(const FadePlan& plan, std::uint32_t v, std::uint32_t m) {
    return static_cast<std::uint8_t>(plan.table[v] - affineByte(v, m >> 16, m & 0xFFFFu));
}

int countPatches(const FadePlan& plan, std::uint32_t m) {
    int patches = 0;
    for (std::uint32_t v = 0; v < 256; ++v) {
        patches += patchDelta(plan, v, m) != 0;
    }
    return patches;
}

void useMultiplier(FadePlan& plan, std::uint32_t m) {
    plan.kind = PlanKind::Affine;
    plan.multiplierHigh = static_cast<std::uint16_t>(m >> 16);
    plan.multiplierLow = static_cast<std::uint16_t>(m & 0xFFFFu);
    plan.patches = 0;
    for (std::uint32_t v = 0; v < 256; ++v) {
        if (const std::uint8_t delta = patchDelta(plan, v, m)) {
            plan.patchValue[plan.patches] = static_cast<std::uint8_t>(v);
            plan.patchDelta[plan.patches] = delta;
            ++plan.patches;
        }
    }
}

bool isIdentity(const std::uint8_t table[256]) {
    for (int v = 0; v < 256; ++v) {
        if (table[v] != v) return false;
    }
    return true;
}

}  // namespace

FadePlan makePlan(double factor, bool alphaOnly) {
    FadePlan plan{};
    plan.alphaOnly = alphaOnly;
    for (int v = 0; v < 256; ++v) {
        plan.table[v] = scaleByte(static_cast<std::uint8_t>(v), factor);
    }
    if (isIdentity(plan.table)) {
        plan.kind = PlanKind::Copy;
        return plan;
    }
    plan.kind = PlanKind::Table;
    if (!(factor >= 0.0 && factor <= 1.0)) {
        return plan;
    }
    // Scaling by 2^24 is exact, so the nearest multipliers are those around
    // floor(factor * 2^24); nearest first, stopping at one that needs no patch.
    const std::uint32_t centre = static_cast<std::uint32_t>(factor * kOne);
    int best = FadePlan::kMaxPatches + 1;
    std::uint32_t bestM = 0;
    for (int step : {0, 1, -1, 2, -2}) {
        const std::int64_t m = std::int64_t{centre} + step;
        if (m < 0 || m > kOne) continue;
        const int patches = countPatches(plan, static_cast<std::uint32_t>(m));
        if (patches < best) {
            best = patches;
            bestM = static_cast<std::uint32_t>(m);
            if (best == 0) break;
        }
    }
    if (best <= FadePlan::kMaxPatches) {
        useMultiplier(plan, bestM);
    }
    return plan;
}

}  // namespace veilwash
