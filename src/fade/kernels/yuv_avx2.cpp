// The YUV vector kernel, 32 bytes a step, where the processor has AVX2.
// This file alone is compiled for AVX2 and shares no inline function.
#include <immintrin.h>

#include "fade/kernels/yuv_rows.h"

namespace veilwash {
namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t kBytes = 32;
    static V load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V loadLanes(const std::int16_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static V zero() { return _mm256_setzero_si256(); }
    static V splat16(short v) { return _mm256_set1_epi16(v); }
    static V unpackLo(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackHi(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V cmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V shiftRightArith16By15(V a) { return _mm256_srai_epi16(a, 15); }
    static V mulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V blend(V out, V in, V keep) { return _mm256_blendv_epi8(out, in, keep); }
    // Leave AVX state clean before the scalar tail and the caller's code.
    static void finish() { _mm256_zeroupper(); }
};

#include "fade/kernels/yuv_body.h"

}  // namespace

void fadeYuvRowAvx2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes) {
    fadeYuvRow<Avx2>(plan, order, src, dst, bytes);
}

}  // namespace veilwash
