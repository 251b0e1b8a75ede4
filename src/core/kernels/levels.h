// The kernel levels, lowest first: everything that differs from one level
// to the next is in this table, and its costs in the rows of cost.cpp, one
// for each level (a static_assert holds them in step). Plans read it when
// they are made; nothing else asks which level runs which kind.
#pragma once

#include <cstddef>
#include <iterator>

#include "core/kernels/cpu.h"
#include "core/kernels/kernels.h"
#include "core/kernels/yuv_rows.h"

namespace veilwash {

struct Level {
    Simd id;
    const char* enumerator;  // as the benchmark prints the cost rows
    const char* name;
    bool (*runs)();  // whether this processor runs it
    // The RGBA kernel of each kind, null where the level has no loop for it.
    RowKernel copy;    // Copy
    RowKernel scale;   // Scale, ScalePatched
    RowKernel lookup;  // ScaleLookupPatched, ScaleRoundedUp: those need a byte lookup
    RowKernel table;   // Table
    // YUV: plans whose vector formula is exact, where the level has a loop
    // for them, and any other plan.
    YuvRowKernel yuvVector;
    YuvRowKernel yuvTable;

    bool hasByteLookup() const { return lookup != nullptr; }
};

namespace detail {
inline bool always() { return true; }
}  // namespace detail

inline constexpr Level kLevels[] = {
    {Simd::None, "None", "scalar", detail::always, copyRow, nullptr, nullptr, fadeRowTable, nullptr,
     fadeYuvRowTable},
#if VEILWASH_X86
    {Simd::Sse2, "Sse2", "sse2", runsSse2, fadeRowSse2, fadeRowSse2, nullptr, fadeRowTable,
     fadeYuvRowSse2, fadeYuvRowTable},
    {Simd::Ssse3, "Ssse3", "ssse3", runsSsse3, fadeRowSsse3, fadeRowSsse3, fadeRowSsse3,
     fadeRowTable, fadeYuvRowSse2, fadeYuvRowTable},
    {Simd::Avx2, "Avx2", "avx2", runsAvx2, fadeRowAvx2, fadeRowAvx2, fadeRowAvx2, fadeRowTable,
     fadeYuvRowAvx2, fadeYuvRowTable},
    // Every plan one lookup: the table is as fast as a copy, and exact.
    {Simd::Avx512, "Avx512", "avx512", runsAvx512, fadeRowAvx512, nullptr, nullptr, fadeRowAvx512,
     nullptr, fadeYuvRowAvx512},
#endif
};
inline constexpr std::size_t kLevelCount = std::size(kLevels);

// Each row sits at its id.
constexpr bool levelsInOrder() {
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        if (static_cast<std::size_t>(kLevels[i].id) != i) return false;
    }
    return true;
}
static_assert(levelsInOrder(), "kLevels is in the order of enum class Simd");

// The level's row; a level this build lacks is the highest it has.
const Level& levelOf(Simd simd);

// The RGBA kernel of a kind at a level; null where it has no loop for it.
RowKernel kernelFor(PlanKind kind, const Level& level);

}  // namespace veilwash
