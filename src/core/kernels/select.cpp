// Which kernel of the table runs a plan, and which level this processor runs.
#include "core/kernels/levels.h"

namespace veilwash {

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
