// The affine row kernel, written once over an instruction set's traits `T`:
//   V, kBytes          the vector type and its width
//   load, store, stream, zero, splat8/16/32
//   unpackLo, unpackHi (bytes to 16-bit lanes), pack (16-bit lanes to bytes, saturating)
//   mulHiU, minU16, shiftLeft16 (by a count), shiftRight32By24,
//   shiftLeft32By24, cmpEq8/32, add8/32, and_, or_
//   blend(out, in, keep): `in` where `keep` is set
//   tail(plan, src, dst, bytes): the bytes that fill no whole vector
//   kShuffle, and with it allOnes, shiftRight16By4, xor_, andNot, sub8, splat16Bytes and
//   shuffle (bytes of a 16-byte table by index, within each 128-bit lane)
// Include it only inside an unnamed namespace of the instruction set's own
// file: internal linkage keeps every copy in the file compiled for it.

// How the formula's result is corrected: not at all, by patches, or by marks.
enum class Fix { None, Patches, Marks };

template <typename T>
struct Constants {
    using V = typename T::V;
    V multiplier, keep, saturated;
    __m128i count;
    V value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
    V alphaValue[FadePlan::kMaxPatches], alphaDelta[FadePlan::kMaxPatches];
    V marksLow, marksHighReversed, bitOf, nibble;
    int patches;

    explicit Constants(const FadePlan& plan) {
        multiplier = T::splat16(static_cast<short>(plan.multiplier));
        keep = T::splat32(plan.alphaOnly ? 0x00FFFFFF : static_cast<int>(0xFF000000u));
        saturated = T::splat16(255);
        count = _mm_cvtsi32_si128(plan.shift);
        patches = plan.patches;
        for (int p = 0; p < plan.patches; ++p) {
            value[p] = T::splat8(static_cast<char>(plan.patchValue[p]));
            delta[p] = T::splat8(static_cast<char>(plan.patchDelta[p]));
            alphaValue[p] = T::splat32(plan.patchValue[p]);
            alphaDelta[p] = T::splat32(plan.patchDelta[p]);
        }
        if constexpr (T::kShuffle) {
            if (plan.marked) {
                static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                       1, 2, 4, 8, 16, 32, 64, 128};
                std::uint8_t reversed[16];
                for (int l = 0; l < 16; ++l) reversed[l] = plan.marks[31 - l];
                marksLow = T::splat16Bytes(plan.marks);
                marksHighReversed = T::splat16Bytes(reversed);
                bitOf = T::splat16Bytes(kBits);
                nibble = T::splat8(15);
            }
        }
    }
};

// One multiplication; v << shift fits 16 bits, and a factor above 1 is
// capped at 255 in the 16-bit lane.
template <typename T, bool kScaleUp>
inline typename T::V affineHalf(typename T::V v16, const Constants<T>& c) {
    if (!kScaleUp) return T::mulHiU(v16, c.multiplier);
    return T::minU16(T::mulHiU(T::shiftLeft16(v16, c.count), c.multiplier), c.saturated);
}

// All ones in each byte whose value is marked, else 0: the marks byte of its
// low nibble (a shuffle gives 0 for an index with the top bit set, so the
// value answers for values below 128 and its complement, with the nibble
// reversed, for the rest), then the bit of its high nibble. Few constants,
// so that 32-bit code keeps them in its eight registers.
template <typename T>
inline typename T::V marked(typename T::V in, const Constants<T>& c) {
    const auto byte = T::or_(T::shuffle(c.marksLow, in),
                             T::shuffle(c.marksHighReversed, T::xor_(in, T::allOnes())));
    const auto bit = T::shuffle(c.bitOf, T::and_(T::shiftRight16By4(in), c.nibble));
    return T::cmpEq8(T::and_(byte, bit), bit);
}

template <typename T, Fix kFix, bool kScaleUp>
inline typename T::V fadeColour(typename T::V in, const Constants<T>& c) {
    // Unpack and pack both work within 128-bit lanes, so the order is kept;
    // the pack saturates at 255.
    const auto lo = affineHalf<T, kScaleUp>(T::unpackLo(in, T::zero()), c);
    const auto hi = affineHalf<T, kScaleUp>(T::unpackHi(in, T::zero()), c);
    auto out = T::pack(lo, hi);
    for (int p = 0; kFix == Fix::Patches && p < c.patches; ++p) {
        out = T::add8(out, T::and_(T::cmpEq8(in, c.value[p]), c.delta[p]));
    }
    // A marked value is one more: all ones is -1.
    if constexpr (kFix == Fix::Marks) out = T::sub8(out, marked<T>(in, c));
    // Bytes that are not scaled come straight from the input.
    return T::blend(out, in, c.keep);
}

// Alpha alone: one byte a pixel, so it is worked on in 32-bit lanes, a
// quarter of the multiplications. The lane's upper half is zero throughout.
template <typename T, Fix kFix, bool kScaleUp>
inline typename T::V fadeAlpha(typename T::V in, const Constants<T>& c) {
    const auto a = T::shiftRight32By24(in);
    auto out = affineHalf<T, kScaleUp>(a, c);
    for (int p = 0; kFix == Fix::Patches && p < c.patches; ++p) {
        const auto hit = T::cmpEq32(a, c.alphaValue[p]);
        out = T::add32(out, T::and_(hit, c.alphaDelta[p]));
    }
    // Only the low byte of the lane survives the shift: deltas wrap as bytes do.
    out = T::or_(T::and_(in, c.keep), T::shiftLeft32By24(out));
    if constexpr (kFix == Fix::Marks) out = T::sub8(out, T::andNot(c.keep, marked<T>(in, c)));
    return out;
}

template <typename T, Fix kFix, bool kScaleUp, bool kAlpha, bool kStream>
std::size_t fadeVectors(const Constants<T>& c, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    std::size_t i = 0;
    for (; i + T::kBytes <= bytes; i += T::kBytes) {
        const auto in = T::load(src + i);
        const auto out = kAlpha ? fadeAlpha<T, kFix, kScaleUp>(in, c)
                                : fadeColour<T, kFix, kScaleUp>(in, c);
        if (kStream) {
            T::stream(dst + i, out);
        } else {
            T::store(dst + i, out);
        }
    }
    return i;
}

template <typename T, Fix kFix, bool kStream>
std::size_t dispatchMode(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                         std::uint8_t* dst, std::size_t bytes) {
    if (plan.shift == 0) {
        return plan.alphaOnly ? fadeVectors<T, kFix, false, true, kStream>(c, src, dst, bytes)
                              : fadeVectors<T, kFix, false, false, kStream>(c, src, dst, bytes);
    }
    return plan.alphaOnly ? fadeVectors<T, kFix, true, true, kStream>(c, src, dst, bytes)
                          : fadeVectors<T, kFix, true, false, kStream>(c, src, dst, bytes);
}

// The loop for this row's plan: its correction, its shift, colour or alpha.
template <typename T, bool kStream>
std::size_t dispatch(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes) {
    if constexpr (T::kShuffle) {
        if (plan.kind == PlanKind::Table) {
            return dispatchMode<T, Fix::Marks, kStream>(c, plan, src, dst, bytes);
        }
    }
    if (plan.patches == 0) return dispatchMode<T, Fix::None, kStream>(c, plan, src, dst, bytes);
    return dispatchMode<T, Fix::Patches, kStream>(c, plan, src, dst, bytes);
}

template <typename T>
void fadeRow(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
             std::size_t bytes) {
    const bool vectors = plan.kind == PlanKind::Affine ||
                         (T::kShuffle && plan.kind == PlanKind::Table && plan.marked);
    if (!vectors) {
        fadeRowTable(plan, src, dst, bytes);
        return;
    }
    const Constants<T> c(plan);
    std::size_t i = 0;
    if (canStream(plan, dst)) {
        i = alignmentHead(dst, T::kBytes, bytes);
        fadeRowTable(plan, src, dst, i);
        i += dispatch<T, true>(c, plan, src + i, dst + i, bytes - i);
    } else {
        i = dispatch<T, false>(c, plan, src, dst, bytes);
    }
    T::tail(plan, src + i, dst + i, bytes - i);
}
