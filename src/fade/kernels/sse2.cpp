// Baseline of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

struct Constants {
    __m128i high, low, keep, zero;
    __m128i value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
    __m128i alphaValue[FadePlan::kMaxPatches], alphaDelta[FadePlan::kMaxPatches];
    int patches;
};

inline __m128i affineHalf(__m128i v16, const Constants& c) {
    // v * high fits 16 bits (v <= 255, high <= 256), and so does the sum.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(v16, c.high), _mm_mulhi_epu16(v16, c.low));
    return _mm_srli_epi16(sum, 8);
}

template <bool kPatched>
inline __m128i fade16(__m128i in, const Constants& c) {
    const __m128i lo = affineHalf(_mm_unpacklo_epi8(in, c.zero), c);
    const __m128i hi = affineHalf(_mm_unpackhi_epi8(in, c.zero), c);
    __m128i out = _mm_packus_epi16(lo, hi);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        out = _mm_add_epi8(out, _mm_and_si128(_mm_cmpeq_epi8(in, c.value[p]), c.delta[p]));
    }
    // Bytes that are not scaled come straight from the input.
    return _mm_or_si128(_mm_andnot_si128(c.keep, out), _mm_and_si128(c.keep, in));
}

// Alpha alone: one byte a pixel, so it is worked on in 32-bit lanes, a
// quarter of the multiplications. The lane's upper half is zero throughout.
template <bool kPatched>
inline __m128i fadeAlpha16(__m128i in, const Constants& c) {
    const __m128i a = _mm_srli_epi32(in, 24);
    __m128i out = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(a, c.high), _mm_mulhi_epu16(a, c.low)), 8);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        const auto hit = _mm_cmpeq_epi32(a, c.alphaValue[p]);
        out = _mm_add_epi32(out, _mm_and_si128(hit, c.alphaDelta[p]));
    }
    // Only the low byte of the lane survives the shift: deltas wrap as bytes do.
    return _mm_or_si128(_mm_and_si128(in, c.keep), _mm_slli_epi32(out, 24));
}

template <bool kPatched, bool kAlpha, bool kStream>
std::size_t fadeVectors(const Constants& c, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i out = kAlpha ? fadeAlpha16<kPatched>(in, c) : fade16<kPatched>(in, c);
        if (kStream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), out);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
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

void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes) {
    Constants c;
    c.high = _mm_set1_epi16(static_cast<short>(plan.multiplierHigh));
    c.low = _mm_set1_epi16(static_cast<short>(plan.multiplierLow));
    c.keep = _mm_set1_epi32(static_cast<int>(~plan.scaledMask));
    c.zero = _mm_setzero_si128();
    c.patches = plan.patches;
    for (int p = 0; p < plan.patches; ++p) {
        c.value[p] = _mm_set1_epi8(static_cast<char>(plan.patchValue[p]));
        c.delta[p] = _mm_set1_epi8(static_cast<char>(plan.patchDelta[p]));
        c.alphaValue[p] = _mm_set1_epi32(plan.patchValue[p]);
        c.alphaDelta[p] = _mm_set1_epi32(plan.patchDelta[p]);
    }
    const bool alpha = plan.scaledMask == 0xFF000000u;
    std::size_t i = 0;
    if (canStream(plan, dst)) {
        i = alignmentHead(dst, 16, bytes);
        fadeRowTable(plan, src, dst, i);
        i += dispatch<true>(c, alpha, src + i, dst + i, bytes - i);
    } else {
        i = dispatch<false>(c, alpha, src, dst, bytes);
    }
    fadeRowTable(plan, src + i, dst + i, bytes - i);
}

void finishStreaming() { _mm_sfence(); }

}  // namespace veilwash
