// Which kernel of the table runs a plan, and which level this processor runs.
#include "core/kernels/levels.h"

namespace veilwash {

#ifdef VEILWASH_LEVEL_NAMES
namespace {

// Whether `names` is the table's names, in order, each followed by a comma
// but the last.
constexpr bool namesTheLevels(const char* names) {
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        for (const char* c = kLevels[i].name; *c != '\0'; ++c, ++names) {
            if (*names != *c) return false;
        }
        if (*names != (i + 1 < kLevelCount ? ',' : '\0')) return false;
        if (*names == ',') ++names;
    }
    return true;
}
static_assert(namesTheLevels(VEILWASH_LEVEL_NAMES),
              "VEILWASH_LEVELS (CMakeLists.txt) names the rows of kLevels after the scalar one");

}  // namespace
#endif

const Level& levelOf(Simd simd) {
    const auto at = static_cast<std::size_t>(simd);
    return kLevels[at < kLevelCount ? at : kLevelCount - 1];
}

RowKernel kernelFor(PlanKind kind, const Level& level) {
    switch (kind) {
    case PlanKind::Copy:
        return level.copy;
    case PlanKind::Scale:
    case PlanKind::ScalePatched:
        return level.scale;
    case PlanKind::ScaleLookupPatched:
    case PlanKind::ScaleRoundedUp:
        return level.lookup;
    case PlanKind::Table:
        return level.table;
    }
    return nullptr;
}

Simd detectSimd() {
    for (std::size_t i = kLevelCount; i-- > 1;) {
        if (kLevels[i].runs()) return kLevels[i].id;
    }
    return Simd::None;
}

}  // namespace veilwash
