// Any 256-entry byte table looked up 64 bytes at a time with AVX-512 VBMI.
// Include it only inside an unnamed namespace of a file compiled for
// AVX-512, after <immintrin.h>: no AVX-512 code may leak into the baseline.

struct Table512 {
    __m512i quarter[4];  // bytes 0-63, 64-127, 128-191, 192-255

    Table512() = default;
    explicit Table512(const std::uint8_t* table) {
        for (int q = 0; q < 4; ++q) quarter[q] = _mm512_loadu_si512(table + 64 * q);
    }
};

// The table's byte for each byte of `in`. vpermi2b picks one of its two
// tables by the index's bit 6 and ignores bit 7: bytes below 128 are looked
// up in the low half, merged into the index register it overwrites, which
// then still holds the other bytes' values as the index of the high half.
// So 32-bit code keeps one data register and the table in eight.
inline __m512i lookUp(const Table512& t, __m512i in) {
    const __mmask64 high = _mm512_movepi8_mask(in);
    const __m512i low =
        _mm512_mask2_permutex2var_epi8(t.quarter[0], in, _knot_mask64(high), t.quarter[1]);
    return _mm512_mask2_permutex2var_epi8(t.quarter[2], low, high, t.quarter[3]);
}

// `keep`'s bytes from `a`, the others from `b`, into `b`'s register. A
// vector constant rather than a 64-bit mask: 32-bit code has no 64-bit
// immediate, and GCC rebuilt such a mask through the stack on every step.
inline __m512i select(__m512i keep, __m512i a, __m512i b) {
    return _mm512_ternarylogic_epi32(b, keep, a, 0xB8);
}

// Up to 63 bytes through a vector's worth of scratch, with `fade` the
// vector step: rows end, and streamed rows begin, off the 64-byte grid.
template <typename Fade>
inline void fadePart(const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes, Fade fade) {
    if (bytes == 0) return;
    std::uint8_t part[64] = {};
    std::memcpy(part, src, bytes);
    _mm512_storeu_si512(part, fade(_mm512_loadu_si512(part)));
    std::memcpy(dst, part, bytes);
}
