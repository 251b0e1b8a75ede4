// Marked plans where the processor has SSSE3 but not AVX2: the SSE2 kernel
// with a byte shuffle for the marks. This file alone is compiled for SSSE3,
// and it includes no inline function that other files share, so no SSSE3
// code can leak into the baseline.
#include <tmmintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

#include "fade/kernels/sse2_traits.h"

struct Ssse3 : Sse2 {
    static constexpr bool kShuffle = true;
    static V allOnes() { return _mm_set1_epi8(-1); }
    static V shiftRight16By4(V a) { return _mm_srli_epi16(a, 4); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    static V splat16Bytes(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static V shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
};

#include "fade/kernels/affine_body.h"

}  // namespace

void fadeRowSsse3(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes) {
    fadeRow<Ssse3>(plan, src, dst, bytes);
}

}  // namespace veilwash
