// Rounded-up plans where the processor has SSSE3 but not AVX2: the SSE2
// kernel with a byte lookup for the set. This file alone is compiled for
// SSSE3, and it includes no inline function that other files share, so no
// SSSE3 code can leak into the baseline.
#include <tmmintrin.h>

#include <cstring>

#include "core/kernels/kernels.h"

namespace veilwash {
namespace {

#include "core/kernels/sse2_traits.h"

struct Ssse3 : Sse2 {
    static constexpr bool kLookup = true;
    static V loadDup128(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static V tableLookupBytesOr0(V table, V index) { return _mm_shuffle_epi8(table, index); }
};

#include "core/kernels/scale_body.h"

}  // namespace

void fadeRowSsse3(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores stores) {
    fadeRow<Ssse3>(plan, src, dst, bytes, stores);
}

}  // namespace veilwash
