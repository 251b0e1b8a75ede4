// 32 bytes a step, chosen at run time where the processor has AVX2. This file
// alone is compiled for AVX2, and it includes no inline function that other
// files share, so no AVX2 code can leak into the baseline.
#include <immintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

// The operations `fadeRow` is instantiated with. Unpack, pack and shuffle work inside each 16-byte
// half: `unpackLo` widens bytes 0-7 and 16-23, `unpackHi` bytes 8-15 and 24-31, so packing the two
// results restores the original byte order with no permute.
struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t kBytes = 32;
    static constexpr bool kShuffle = true;
    static V load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static void store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // Needs a 32-byte aligned `p` and faults otherwise. The store is weakly ordered, hence the
    // fence in `finishStreaming`.
    static void stream(std::uint8_t* p, V v) { _mm256_stream_si256(reinterpret_cast<V*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V allOnes() { return _mm256_set1_epi8(-1); }
    static V splat8(char v) { return _mm256_set1_epi8(v); }
    static V splat16(short v) { return _mm256_set1_epi16(v); }
    static V splat32(int v) { return _mm256_set1_epi32(v); }
    static V unpackLo(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackHi(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    // Reads its lanes as signed: 300 saturates to 255, but 0xFFFF counts as -1 and becomes 0.
    // Lanes that may reach 0x8000 have to be capped first, as `minU16` can.
    static V pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    // The `>> 16` of the plan's formula. It must be unsigned because multipliers go up to 0xFFFF:
    // 200 * 32768 gives 100.
    static V mulHiU(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V shiftLeft16(V a, __m128i count) { return _mm256_sll_epi16(a, count); }
    static V minU16(V a, V b) { return _mm256_min_epu16(a, b); }
    // Shifts 16-bit lanes, so the upper byte's low nibble lands in the lower byte: 0x1234 becomes
    // 0x0123. Byte-wise high nibbles need a 0x0F mask afterwards.
    static V shiftRight16By4(V a) { return _mm256_srli_epi16(a, 4); }
    static V shiftRight32By24(V a) { return _mm256_srli_epi32(a, 24); }
    static V shiftLeft32By24(V a) { return _mm256_slli_epi32(a, 24); }
    static V cmpEq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V cmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    // The top bit of each `keep` byte decides: set takes `in`, clear takes `out`.
    static V blend(V out, V in, V keep) { return _mm256_blendv_epi8(out, in, keep); }
    // Repeats 16 bytes in both halves, since `shuffle` cannot look across them.
    static V splat16Bytes(const std::uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    // Inverts the first operand, `~a & b`, so the arguments cannot be swapped.
    static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static void tail(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                     std::size_t bytes) {
        // Leave AVX state clean before the SSE2 tail and the caller's code.
        _mm256_zeroupper();
        fadeRowSse2(plan, src, dst, bytes);
    }
};

#include "fade/kernels/affine_body.h"

}  // namespace

void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes) {
    fadeRow<Avx2>(plan, src, dst, bytes);
}

}  // namespace veilwash
