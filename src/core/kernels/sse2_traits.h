// The SSE2 traits of the kernel bodies (see scale_body.h and yuv_body.h). Include it only
// inside an unnamed namespace, as the body: each file compiles its own copy
// for its own instruction set. The including file brings the intrinsics.

struct Sse2 {
    using V = __m128i;
    static constexpr std::size_t kBytes = 16;
    static constexpr bool kLookup = false;
    static constexpr bool kBlend = false;
    static V loadU(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void storeU(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static void stream(std::uint8_t* p, V v) { _mm_stream_si128(reinterpret_cast<V*>(p), v); }
    static V set8(char v) { return _mm_set1_epi8(v); }
    static V set16(short v) { return _mm_set1_epi16(v); }
    static V set32(int v) { return _mm_set1_epi32(v); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V shiftRight16By4(V a) { return _mm_srli_epi16(a, 4); }
    static V shiftRight16By8(V a) { return _mm_srli_epi16(a, 8); }
    static V shiftLeft16By8(V a) { return _mm_slli_epi16(a, 8); }
    static V shiftRightSame16(V a, __m128i count) { return _mm_srl_epi16(a, count); }
    static V shiftRightSame32(V a, __m128i count) { return _mm_srl_epi32(a, count); }
    static V shiftRight32By24(V a) { return _mm_srli_epi32(a, 24); }
    static V shiftLeft32By24(V a) { return _mm_slli_epi32(a, 24); }
    static V shiftLeftSame16(V a, __m128i count) { return _mm_sll_epi16(a, count); }
    static V mulHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // No unsigned 16-bit minimum before SSE4.1: what exceeds b, taken off.
    static V min16(V a, V b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
    static V eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    static V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V orAnd(V o, V a1, V a2) { return _mm_or_si128(o, _mm_and_si128(a1, a2)); }
    // 16-bit lanes, for the YUV body.
    static V zero() { return _mm_setzero_si128(); }
    static V loadLanes16(const std::int16_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const V*>(p));
    }
    static V unpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V packUnsigned16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V shiftRightArith16By15(V a) { return _mm_srai_epi16(a, 15); }
    // No byte blend before SSE4.1: the mask's bytes from `yes`, others from `no`.
    static V ifThenElse(V mask, V yes, V no) { return or_(and_(mask, yes), andNot(mask, no)); }
    static void finish() {}
    static void tail(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                     std::size_t bytes) {
        fadeRowTable(plan, src, dst, bytes, Stores::Cached);
    }
};
