// 32 bytes a step, chosen at run time where the processor has AVX2. This file
// alone is compiled for AVX2, and it includes no inline function that other
// files share, so no AVX2 code can leak into the baseline.
#include <immintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

struct Constants {
    __m256i high, low, keep, zero;
    __m256i value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
    __m256i alphaValue[FadePlan::kMaxPatches], alphaDelta[FadePlan::kMaxPatches];
    int patches;
};

inline __m256i affineHalf(__m256i v16, const Constants& c) {
    const __m256i sum =
        _mm256_add_epi16(_mm256_mullo_epi16(v16, c.high), _mm256_mulhi_epu16(v16, c.low));
    return _mm256_srli_epi16(sum, 8);
}

template <bool kPatched>
inline __m256i fade32(__m256i in, const Constants& c) {
    // Unpack and pack both work within 128-bit lanes, so the order is kept.
    const __m256i lo = affineHalf(_mm256_unpacklo_epi8(in, c.zero), c);
    const __m256i hi = affineHalf(_mm256_unpackhi_epi8(in, c.zero), c);
    __m256i out = _mm256_packus_epi16(lo, hi);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        out = _mm256_add_epi8(out,
                              _mm256_and_si256(_mm256_cmpeq_epi8(in, c.value[p]), c.delta[p]));
    }
    return _mm256_blendv_epi8(out, in, c.keep);
}

// Alpha alone: one byte a pixel, so it is worked on in 32-bit lanes, a
// quarter of the multiplications. The lane's upper half is zero throughout.
template <bool kPatched>
inline __m256i fadeAlpha32(__m256i in, const Constants& c) {
    const __m256i a = _mm256_srli_epi32(in, 24);
    __m256i out = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(a, c.high), _mm256_mulhi_epu16(a, c.low)), 8);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        const auto hit = _mm256_cmpeq_epi32(a, c.alphaValue[p]);
        out = _mm256_add_epi32(out, _mm256_and_si256(hit, c.alphaDelta[p]));
    }
    // Only the low byte of the lane survives the shift: deltas wrap as bytes do.
    return _mm256_or_si256(_mm256_and_si256(in, c.keep), _mm256_slli_epi32(out, 24));
}

template <bool kPatched, bool kAlpha, bool kStream>
std::size_t fadeVectors(const Constants& c, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i out = kAlpha ? fadeAlpha32<kPatched>(in, c) : fade32<kPatched>(in, c);
        if (kStream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), out);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
        }
    }
    return i;
}

// The loop for this row's plan: with or without patches, colour or alpha.
template <bool kStream>
std::size_t dispatch(const Constants& c, bool alpha, const std::uint8_t* src, std::uint8_t* dst,
                     std::size_t bytes) {
    if (c.patches == 0) {
        return alpha ? fadeVectors<false, true, kStream>(c, src, dst, bytes)
                     : fadeVectors<false, false, kStream>(c, src, dst, bytes);
    }
    return alpha ? fadeVectors<true, true, kStream>(c, src, dst, bytes)
                 : fadeVectors<true, false, kStream>(c, src, dst, bytes);
}

}  // namespace

void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes) {
    Constants c;
    c.high = _mm256_set1_epi16(static_cast<short>(plan.multiplierHigh));
    c.low = _mm256_set1_epi16(static_cast<short>(plan.multiplierLow));
    c.keep = _mm256_set1_epi32(static_cast<int>(~plan.scaledMask));
    c.zero = _mm256_setzero_si256();
    c.patches = plan.patches;
    for (int p = 0; p < plan.patches; ++p) {
        c.value[p] = _mm256_set1_epi8(static_cast<char>(plan.patchValue[p]));
        c.delta[p] = _mm256_set1_epi8(static_cast<char>(plan.patchDelta[p]));
        c.alphaValue[p] = _mm256_set1_epi32(plan.patchValue[p]);
        c.alphaDelta[p] = _mm256_set1_epi32(plan.patchDelta[p]);
    }
    const bool alpha = plan.scaledMask == 0xFF000000u;
    std::size_t i = 0;
    if (canStream(plan, dst)) {
        i = alignmentHead(dst, 32, bytes);
        fadeRowTable(plan, src, dst, i);
        i += dispatch<true>(c, alpha, src + i, dst + i, bytes - i);
    } else {
        i = dispatch<false>(c, alpha, src, dst, bytes);
    }
    // Leave AVX state clean before the SSE2 tail and the caller's code.
    _mm256_zeroupper();
    fadeRowSse2(plan, src + i, dst + i, bytes - i);
}

}  // namespace veilwash
