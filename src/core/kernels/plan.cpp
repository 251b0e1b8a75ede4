#include "core/kernels/plan.h"

#include <cstring>
#include <initializer_list>

#include "core/fade_math.h"
#include "core/kernels/cost.h"
#include "core/kernels/levels.h"

namespace veilwash {
namespace {

constexpr std::uint32_t kMaxMultiplier = 0xFFFFu;

// How the product of one multiplier differs from the table.
struct Fit {
    std::uint32_t m = 0;
    int patches = 0;  // values whose delta is not 0
    int delta = 0;    // theirs, +1 or -1; 0 when they differ otherwise
    std::uint8_t value[FadePlan::kMaxPatches] = {};
    std::uint8_t roundedUp[32] = {};
    // The values by each lookup key, for every shift (0: none yet), and
    // whether every key of that shift holds at most one of them.
    std::uint8_t byKey[FadePlan::kMaxLookupShift + 1][16] = {};
    bool apart[FadePlan::kMaxLookupShift + 1] = {true, true, true, true, true};
};

void addToKey(std::uint8_t* slot, std::uint8_t v, bool& apart) {
    if (*slot != 0 || v == 0) apart = false;  // 0 marks a key without a value
    *slot = v;
}

// Compares the product, exactly as every vector kernel computes it, with the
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
        const int unit = delta == 1 ? 1 : delta == 255 ? -1 : 0;
        f.delta = f.patches == 0 || f.delta == unit ? unit : 0;
        if (f.patches < FadePlan::kMaxPatches) f.value[f.patches] = static_cast<std::uint8_t>(v);
        const std::uint32_t at = 16 * (v / 128) + v % 16;
        f.roundedUp[at] = static_cast<std::uint8_t>(f.roundedUp[at] | (1u << (v / 16 % 8)));
        for (int s = 0; s <= FadePlan::kMaxLookupShift; ++s) {
            addToKey(&f.byKey[s][(v >> s) % 16], static_cast<std::uint8_t>(v), f.apart[s]);
        }
        ++f.patches;
    }
    return f;
}

// The table, and the best fits of the product near the factor: the one with
// the fewest patches of one delta, and the nearest whose deltas are all +1.
struct Candidates {
    FadePlan plan{};  // table, mode and, for Copy, the kind
    int shift = 0;
    bool patchable = false;
    Fit fewest;
    bool roundable = false;
    Fit rounded;
    bool lookupable = false;
    int lookupShift = 0;
    Fit lookedUp;
};

// `search`: whether to look for products near the factor at all.
Candidates candidates(double factor, bool alphaOnly, bool search) {
    Candidates c;
    FadePlan& plan = c.plan;
    plan.alphaOnly = alphaOnly;
    bool identity = true;
    for (int v = 0; v < 256; ++v) {
        plan.table[v] = scaleByte(static_cast<std::uint8_t>(v), factor);
        identity = identity && plan.table[v] == v;
    }
    plan.kind = identity ? PlanKind::Copy : PlanKind::Table;
    if (identity || !search) return c;
    // A factor below 2^k (k <= 8) is m * 2^k / 2^16, shift k; from 256 on
    // every value from 1 up saturates. A factor that is not positive
    // (negative, zero, NaN) scales every value to 0.
    double scaled = 0.0;
    if (factor > 0.0) {
        while (c.shift < 8 && factor >= static_cast<double>(1 << c.shift)) ++c.shift;
        // Scaling by a power of two is exact, so the nearest multipliers are
        // those around floor(factor * 2^(16 - k)).
        scaled = factor * static_cast<double>(1u << (16 - c.shift));
    }
    const std::uint32_t centre =
        scaled < kMaxMultiplier ? static_cast<std::uint32_t>(scaled) : kMaxMultiplier;
    // Nearest first, stopping at one that needs no patch.
    for (int step : {0, 1, -1, 2, -2}) {
        const std::int64_t m = std::int64_t{centre} + step;
        if (m < 0 || m > kMaxMultiplier) continue;
        const Fit f = fit(plan.table, static_cast<std::uint32_t>(m), c.shift);
        const bool oneDelta = f.patches == 0 || f.delta != 0;
        if (oneDelta && (!c.patchable || f.patches < c.fewest.patches)) {
            c.patchable = true;
            c.fewest = f;
        }
        // The smallest shift that tells the values apart: unshifted is cheapest.
        if (f.patches > 0 && f.delta != 0) {
            int shift = 0;
            while (shift <= FadePlan::kMaxLookupShift && !f.apart[shift]) ++shift;
            if (shift <= FadePlan::kMaxLookupShift && (!c.lookupable || shift < c.lookupShift)) {
                c.lookupable = true;
                c.lookupShift = shift;
                c.lookedUp = f;
            }
        }
        if (!c.roundable && (f.patches == 0 || f.delta == 1)) {
            c.roundable = true;
            c.rounded = f;
        }
        if (f.patches == 0) break;
    }
    return c;
}

void useMultiplier(FadePlan& plan, std::uint32_t m, int shift) {
    plan.multiplier = static_cast<std::uint16_t>(m);
    plan.shift = static_cast<std::uint8_t>(shift);
}

// The plan as `kind` computes it; false where that kind is not exact.
bool build(const Candidates& c, PlanKind kind, FadePlan& plan) {
    plan = c.plan;
    if (kind == PlanKind::Table || c.plan.kind == PlanKind::Copy) return kind == c.plan.kind;
    switch (kind) {
    case PlanKind::Scale:
    case PlanKind::ScalePatched: {
        if (!c.patchable || (kind == PlanKind::Scale) != (c.fewest.patches == 0) ||
            c.fewest.patches > FadePlan::kMaxPatches) {
            return false;
        }
        useMultiplier(plan, c.fewest.m, c.shift);
        plan.patches = c.fewest.patches;
        plan.delta = static_cast<std::int8_t>(c.fewest.delta);
        std::memcpy(plan.patchValue, c.fewest.value, sizeof plan.patchValue);
        break;
    }
    case PlanKind::ScaleLookupPatched: {
        if (!c.lookupable) return false;
        useMultiplier(plan, c.lookedUp.m, c.shift);
        plan.delta = static_cast<std::int8_t>(c.lookedUp.delta);
        plan.lookupShift = static_cast<std::uint8_t>(c.lookupShift);
        for (int k = 0; k < 16; ++k) {
            const std::uint8_t value = c.lookedUp.byKey[c.lookupShift][k];
            // Else a value of the next key; key 0's is never 0.
            plan.lookupValue[k] =
                value != 0 ? value : static_cast<std::uint8_t>(((k + 1) % 16) << c.lookupShift);
        }
        break;
    }
    case PlanKind::ScaleRoundedUp:
        if (!c.roundable || c.rounded.patches == 0) return false;
        useMultiplier(plan, c.rounded.m, c.shift);
        std::memcpy(plan.roundedUp, c.rounded.roundedUp, sizeof plan.roundedUp);
        break;
    case PlanKind::Copy:
    case PlanKind::Table:
        return false;
    }
    plan.kind = kind;
    return true;
}

}  // namespace

const char* planKindName(PlanKind kind) {
    switch (kind) {
    case PlanKind::Copy:
        return "copy";
    case PlanKind::Scale:
        return "scale";
    case PlanKind::ScalePatched:
        return "scale, patched";
    case PlanKind::ScaleLookupPatched:
        return "scale, looked up";
    case PlanKind::ScaleRoundedUp:
        return "scale, rounded up";
    case PlanKind::Table:
        return "table";
    }
    return "?";
}

namespace {

// The level and its kernel for the plan's kind, null where it has none.
void placeAt(FadePlan& plan, Simd simd) {
    const Level& level = levelOf(simd);
    plan.level = level.id;
    plan.kernel = kernelFor(plan.kind, level);
}

}  // namespace

FadePlan makePlan(double factor, bool alphaOnly, Simd simd) {
    // A level without a product kernel runs every plan as its table, so the
    // fits of the product would be computed for every frame only to be
    // thrown away.
    const Level& level = levelOf(simd);
    const Candidates c =
        candidates(factor, alphaOnly, level.scale != nullptr || level.lookup != nullptr);
    FadePlan plan = c.plan;
    if (c.plan.kind != PlanKind::Copy) {
        ExactFits fits;
        if (c.patchable) fits.patches = c.fewest.patches;
        fits.lookup = c.lookupable;
        fits.lookupShift = c.lookupShift;
        fits.roundedUp = c.roundable && c.rounded.patches > 0;
        if (!build(c, cheapestKind(simd, alphaOnly, fits), plan)) plan = c.plan;
    }
    // The cost rule names only kinds the level runs, and every level runs
    // Copy and Table.
    placeAt(plan, simd);
    return plan;
}

FadePlan makePlanOfKind(double factor, bool alphaOnly, PlanKind kind, Simd simd, bool& exact) {
    const Candidates c = candidates(factor, alphaOnly, true);
    FadePlan plan;
    exact = build(c, kind, plan);
    if (!exact) plan = c.plan;
    placeAt(plan, simd);
    return plan;
}

FadePlan makeProductPlan(double factor, bool alphaOnly, bool& exact) {
    const Candidates c = candidates(factor, alphaOnly, true);
    FadePlan plan;
    exact = build(c, PlanKind::Scale, plan) || build(c, PlanKind::ScalePatched, plan);
    if (!exact) plan = c.plan;
    placeAt(plan, Simd::None);
    return plan;
}

}  // namespace veilwash
