// Baseline of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

struct Constants {
    __m128i high, low, keep, zero;
    __m128i value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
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

template <bool kPatched, bool kStream>
std::size_t fadeVectors(const Constants& c, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i out =
            fade16<kPatched>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), c);
        if (kStream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), out);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
        }
    }
    return i;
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
    }
    std::size_t i = 0;
    if (canStream(plan, dst)) {
        i = alignmentHead(dst, 16, bytes);
        fadeRowTable(plan, src, dst, i);
        i += c.patches ? fadeVectors<true, true>(c, src + i, dst + i, bytes - i)
                       : fadeVectors<false, true>(c, src + i, dst + i, bytes - i);
    } else {
        i = c.patches ? fadeVectors<true, false>(c, src, dst, bytes)
                      : fadeVectors<false, false>(c, src, dst, bytes);
    }
    fadeRowTable(plan, src + i, dst + i, bytes - i);
}

void finishStreaming() { _mm_sfence(); }

}  // namespace veilwash
