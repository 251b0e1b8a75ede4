#include "fade/kernels/plan.h"

#include <cstring>
#include <initializer_list>

#include "fade/fade_math.h"

namespace veilwash {
namespace {

constexpr std::uint32_t kMaxMultiplier = 0xFFFFu;

// A multiplier and shift, and how the formula's bytes differ from the table.
struct Fit {
    std::uint32_t m = 0;
    int patches = 0;       // values that differ
    int delta = -1;        // their one delta, or -1 when they differ by several
    std::uint8_t value[FadePlan::kMaxPatches] = {};
    std::uint8_t moved[FadePlan::kMaxPatches] = {};
    std::uint8_t marks[32] = {};
};

// Compares the formula, exactly as every vector kernel computes it, with the
// table for all 256 values. The product grows by m << shift a value, so no
// multiplication.
Fit fit(const std::uint8_t table[256], std::uint32_t m, int shift) {
    Fit f;
    f.m = m;
    std::uint32_t product = 0;
    for (std::uint32_t v = 0; v < 256; ++v, product += m << shift) {
        const std::uint32_t scaled = product >> 16;
        const std::uint8_t formula = static_cast<std::uint8_t>(scaled < 255 ? scaled : 255);
        const std::uint8_t delta = static_cast<std::uint8_t>(table[v] - formula);
        if (delta == 0) continue;
        if (f.patches < FadePlan::kMaxPatches) {
            f.value[f.patches] = static_cast<std::uint8_t>(v);
            f.moved[f.patches] = delta;
        }
        f.delta = f.patches == 0 || f.delta == delta ? delta : -1;
        const std::uint32_t at = 16 * (v / 128) + v % 16;
        f.marks[at] = static_cast<std::uint8_t>(f.marks[at] | (1u << (v / 16 % 8)));
        ++f.patches;
    }
    return f;
}

void useMultiplier(FadePlan& plan, std::uint32_t m, int shift) {
    plan.multiplier = static_cast<std::uint16_t>(m);
    plan.shift = static_cast<std::uint8_t>(shift);
}

}  // namespace

FadePlan makePlan(double factor, bool alphaOnly) {
    FadePlan plan{};
    plan.alphaOnly = alphaOnly;
    bool identity = true;
    for (int v = 0; v < 256; ++v) {
        plan.table[v] = scaleByte(static_cast<std::uint8_t>(v), factor);
        identity = identity && plan.table[v] == v;
    }
    if (identity) {
        plan.kind = PlanKind::Copy;
        return plan;
    }
    plan.kind = PlanKind::Table;
    // A factor below 2^k (k <= 8) is m * 2^k / 2^16, shift k; from 256 on
    // every value from 1 up saturates. A factor that is not positive
    // (negative, zero, NaN) scales every value to 0.
    int shift = 0;
    double scaled = 0.0;
    if (factor > 0.0) {
        while (shift < 8 && factor >= static_cast<double>(1 << shift)) ++shift;
        // Scaling by a power of two is exact, so the nearest multipliers are
        // those around floor(factor * 2^(16 - k)).
        scaled = factor * static_cast<double>(1u << (16 - shift));
    }
    const std::uint32_t centre =
        scaled < kMaxMultiplier ? static_cast<std::uint32_t>(scaled) : kMaxMultiplier;
    // Nearest first, stopping at one that needs no patch.
    Fit best;
    best.patches = 256 + 1;
    bool haveMarks = false;
    Fit marks;
    for (int step : {0, 1, -1, 2, -2}) {
        const std::int64_t m = std::int64_t{centre} + step;
        if (m < 0 || m > kMaxMultiplier) continue;
        const Fit f = fit(plan.table, static_cast<std::uint32_t>(m), shift);
        if (f.patches < best.patches) best = f;
        if (!haveMarks && f.delta == 1) {
            haveMarks = true;
            marks = f;
        }
        if (f.patches == 0) break;
    }
    if (best.patches <= FadePlan::kMaxPatches) {
        plan.kind = PlanKind::Affine;
        useMultiplier(plan, best.m, shift);
        plan.patches = best.patches;
        std::memcpy(plan.patchValue, best.value, sizeof best.value);
        std::memcpy(plan.patchDelta, best.moved, sizeof best.moved);
    } else if (haveMarks) {
        plan.marked = true;
        useMultiplier(plan, marks.m, shift);
        std::memcpy(plan.marks, marks.marks, sizeof marks.marks);
    }
    return plan;
}

}  // namespace veilwash
