// The YUV vector kernel of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "fade/kernels/yuv_rows.h"

namespace veilwash {
namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr std::size_t kBytes = 16;
    static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V loadLanes(const std::int16_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const V*>(p));
    }
    static V zero() { return _mm_setzero_si128(); }
    static V splat16(short v) { return _mm_set1_epi16(v); }
    static V unpackLo(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackHi(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V pack(V a, V b) { return _mm_packus_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V cmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V shiftRightArith16By15(V a) { return _mm_srai_epi16(a, 15); }
    static V mulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V blend(V out, V in, V keep) {
        return _mm_or_si128(_mm_andnot_si128(keep, out), _mm_and_si128(keep, in));
    }
    static void finish() {}
};

#include "fade/kernels/yuv_body.h"

}  // namespace

void fadeYuvRowSse2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes) {
    fadeYuvRow<Sse2>(plan, order, src, dst, bytes);
}

}  // namespace veilwash
