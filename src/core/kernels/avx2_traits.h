// The AVX2 traits of the kernel bodies (see scale_body.h and yuv_body.h).
// Include it only inside an unnamed namespace of a file compiled for AVX2,
// as the bodies: no AVX2 code may leak into the baseline. The including
// file brings the intrinsics.

struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t kBytes = 32;
    static constexpr bool kLookup = true;
    static constexpr bool kBlend = true;
    static V loadU(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static void storeU(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // The address must be 32-byte aligned or the store faults. These stores are weakly ordered, so
    // a fence has to follow before another thread relies on them.
    static void stream(std::uint8_t* p, V v) { _mm256_stream_si256(reinterpret_cast<V*>(p), v); }
    static V set8(char v) { return _mm256_set1_epi8(v); }
    static V set16(short v) { return _mm256_set1_epi16(v); }
    static V set32(int v) { return _mm256_set1_epi32(v); }
    // Reads 16 bytes into both halves, because tableLookupBytesOr0 looks up within each 128-bit
    // half separately.
    static V loadDup128(const std::uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    // The first operand is the inverted one: ~a & b.
    static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    // Bits cross from the high byte into the low one: 0xABCD becomes 0x0ABC, so per-byte nibbles
    // need a mask afterwards.
    static V shiftRight16By4(V a) { return _mm256_srli_epi16(a, 4); }
    static V shiftRight16By8(V a) { return _mm256_srli_epi16(a, 8); }
    static V shiftLeft16By8(V a) { return _mm256_slli_epi16(a, 8); }
    // One count, from the low 64 bits, serves every lane; above 15 the result is 0.
    static V shiftRightSame16(V a, __m128i count) { return _mm256_srl_epi16(a, count); }
    static V shiftRightSame32(V a, __m128i count) { return _mm256_srl_epi32(a, count); }
    static V shiftRight32By24(V a) { return _mm256_srli_epi32(a, 24); }
    static V shiftLeft32By24(V a) { return _mm256_slli_epi32(a, 24); }
    static V shiftLeftSame16(V a, __m128i count) { return _mm256_sll_epi16(a, count); }
    // Upper half of the unsigned 32-bit product: 0xFF00 times 0x8000 gives 0x7F80.
    static V mulHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V min16(V a, V b) { return _mm256_min_epu16(a, b); }
    static V eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    // Wraps instead of saturating: 250 + 10 gives 4.
    static V add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V orAnd(V o, V a1, V a2) { return _mm256_or_si256(o, _mm256_and_si256(a1, a2)); }
    // The top bit of each mask byte decides, so the all-ones or zero results of the eq functions
    // fit. The intrinsic takes the "no" value first.
    static V ifThenElse(V mask, V yes, V no) { return _mm256_blendv_epi8(no, yes, mask); }
    // An index byte with its top bit set yields 0; otherwise its low four bits pick the entry.
    static V tableLookupBytesOr0(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    // 16-bit lanes, for the YUV body.
    static V zero() { return _mm256_setzero_si256(); }
    static V loadLanes16(const std::int16_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    // Interleaves within each 128-bit half, taking bytes 0..7 and 16..23; unpackHi8 takes the
    // rest.
    static V unpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    // Reads lanes as signed and clamps to 0..255: 300 gives 255, -5 gives 0. It packs per half
    // too, so it restores the byte order the two unpacks split.
    static V packUnsigned16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // Spreads the sign: all ones for a negative lane, otherwise 0.
    static V shiftRightArith16By15(V a) { return _mm256_srai_epi16(a, 15); }
    // Leave AVX state clean before scalar or SSE2 code and the caller's.
    static void finish() { _mm256_zeroupper(); }
    // Hands the given bytes to the SSE2 row function, with cached stores whatever the rest of the
    // row used.
    static void tail(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                     std::size_t bytes) {
        finish();
        fadeRowSse2(plan, src, dst, bytes, Stores::Cached);
    }
};
