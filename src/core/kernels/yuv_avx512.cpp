// Every YUV plan as lookups of its tables, one for each kind of sample that
// moves, 64 bytes a step, where the processor has AVX-512 with VBMI. This
// file alone is compiled for AVX-512 and shares no inline function.
#include <immintrin.h>

#include <cstring>

#include "core/kernels/yuv_rows.h"

namespace veilwash {
namespace {

#include "core/kernels/lookup512.h"

// One kind's table, and the bytes of a vector that are not of that kind:
// every period divides 64, so byte l of each vector is of the order's kind
// at l.
struct KindLookup {
    Table512 table;
    __m512i keep;
};

template <int kKinds>
struct YuvFade512 {
    KindLookup kind[kKinds];

    __m512i operator()(__m512i in) const {
        __m512i out = in;
        for (int k = 0; k < kKinds; ++k) out = select(kind[k].keep, out, lookUp(kind[k].table, in));
        return out;
    }
};

KindLookup kindLookup(const YuvPlan& plan, SampleOrder order, Sample kind) {
    std::uint8_t keep[64];
    for (int l = 0; l < 64; ++l) keep[l] = order.kinds[l % order.period] == kind ? 0 : 0xFF;
    return {Table512(plan.table[static_cast<int>(kind)]), _mm512_loadu_si512(keep)};
}

template <int kKinds>
void fadeRow(const YuvPlan& plan, SampleOrder order, const Sample* moving, const std::uint8_t* src,
             std::uint8_t* dst, std::size_t bytes) {
    YuvFade512<kKinds> fade = {};
    for (int k = 0; k < kKinds; ++k) fade.kind[k] = kindLookup(plan, order, moving[k]);
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        _mm512_storeu_si512(dst + i, fade(_mm512_loadu_si512(src + i)));
    }
    fadePart(src + i, dst + i, bytes - i, fade);
}

}  // namespace

void fadeYuvRowAvx512(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                      std::uint8_t* dst, std::size_t bytes) {
    // The kinds of the order whose table moves a value, each once.
    Sample moving[kSampleKinds];
    int kinds = 0;
    for (int k = 0; k < kSampleKinds; ++k) {
        const auto kind = static_cast<Sample>(k);
        bool inOrder = false;
        for (int p = 0; p < order.period; ++p) inOrder = inOrder || order.kinds[p] == kind;
        if (inOrder && !plan.copy[k]) moving[kinds++] = kind;
    }
    switch (kinds) {
    case 0:
        std::memmove(dst, src, bytes);
        break;
    case 1:
        fadeRow<1>(plan, order, moving, src, dst, bytes);
        break;
    case 2:
        fadeRow<2>(plan, order, moving, src, dst, bytes);
        break;
    default:
        fadeRow<3>(plan, order, moving, src, dst, bytes);
        break;
    }
}

}  // namespace veilwash
