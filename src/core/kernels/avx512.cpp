// Every plan that is not a copy as one lookup of its table, 64 bytes a
// step, where the processor has AVX-512 with VBMI. This file alone is
// compiled for AVX-512, and it includes no inline function that other files
// share, so no AVX-512 code can leak into the baseline.
#include <immintrin.h>

#include <cstring>

#include "core/kernels/kernels.h"

namespace veilwash {
namespace {

#include "core/kernels/lookup512.h"

// The level's loads and stores, for the copy body and the loop below.
struct Avx512 {
    using V = __m512i;
    static constexpr std::size_t kBytes = 64;
    static V loadU(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void storeU(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static void stream(std::uint8_t* p, V v) { _mm512_stream_si512(reinterpret_cast<V*>(p), v); }
};

#include "core/kernels/copy_body.h"

struct Fade512 {
    Table512 table;
    __m512i keep;  // the bytes the fade leaves: alpha, or the colour

    explicit Fade512(const FadePlan& plan)
        : table(plan.table),
          keep(_mm512_set1_epi32(plan.alphaOnly ? 0x00FFFFFF : static_cast<int>(0xFF000000u))) {}

    __m512i operator()(__m512i in) const { return select(keep, in, lookUp(table, in)); }
};

template <bool kStream>
std::size_t fadeVectors(const Fade512& shared, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    // A copy no store can alias, so that the table stays in registers.
    const Fade512 fade = shared;
    std::size_t i = 0;
    for (; i + Avx512::kBytes <= bytes; i += Avx512::kBytes) {
        const __m512i out = fade(Avx512::loadU(src + i));
        if (kStream) {
            Avx512::stream(dst + i, out);
        } else {
            Avx512::storeU(dst + i, out);
        }
    }
    return i;
}

}  // namespace

void fadeRowAvx512(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                   std::size_t bytes, Stores stores) {
    const bool stream = streamsRow(stores, dst);
    if (plan.kind == PlanKind::Copy) {
        copyPlanRow<Avx512>(src, dst, bytes, stream);
        return;
    }
    const Fade512 fade(plan);
    // Whole pixels up to the first 64-byte boundary, so that no store
    // splits a cache line (and streaming ones are aligned).
    std::size_t i = 0;
    if ((reinterpret_cast<std::uintptr_t>(dst) & 3) == 0) {
        i = alignmentHead(dst, 64, bytes);
        fadePart(src, dst, i, fade);
    }
    i += stream ? fadeVectors<true>(fade, src + i, dst + i, bytes - i)
                : fadeVectors<false>(fade, src + i, dst + i, bytes - i);
    fadePart(src + i, dst + i, bytes - i, fade);
}

}  // namespace veilwash
