// The affine row kernel, written once over an instruction set's traits `T`:
//   V                  the vector type; kBytes its width
//   load, store, stream, zero, splat8/16/32
//   unpackLo, unpackHi (bytes to 16-bit lanes), pack (16-bit lanes to bytes, saturating)
//   mulLo, mulHiU, add16, shiftRight16By8, shiftRight32By24, shiftLeft32By24,
//   cmpEq8/32, add8/32, and_, or_
//   blend(out, in, keep): `in` where `keep` is set
//   tail(plan, src, dst, bytes): the bytes that fill no whole vector
// Include it only inside an unnamed namespace of the instruction set's own
// file: internal linkage keeps every copy in the file compiled for it.

template <typename T>
struct Constants {
    using V = typename T::V;
    V high, low, keep, zero;
    V value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
    V alphaValue[FadePlan::kMaxPatches], alphaDelta[FadePlan::kMaxPatches];
    int patches;

    explicit Constants(const FadePlan& plan) {
        high = T::splat16(static_cast<short>(plan.multiplierHigh));
        low = T::splat16(static_cast<short>(plan.multiplierLow));
        keep = T::splat32(plan.alphaOnly ? 0x00FFFFFF : static_cast<int>(0xFF000000u));
        zero = T::zero();
        patches = plan.patches;
        for (int p = 0; p < plan.patches; ++p) {
            value[p] = T::splat8(static_cast<char>(plan.patchValue[p]));
            delta[p] = T::splat8(static_cast<char>(plan.patchDelta[p]));
            alphaValue[p] = T::splat32(plan.patchValue[p]);
            alphaDelta[p] = T::splat32(plan.patchDelta[p]);
        }
    }
};

// v * high fits 16 bits (v <= 255, high <= 256), and so does the sum.
template <typename T>
inline typename T::V affineHalf(typename T::V v16, const Constants<T>& c) {
    return T::shiftRight16By8(T::add16(T::mulLo(v16, c.high), T::mulHiU(v16, c.low)));
}

template <typename T, bool kPatched>
inline typename T::V fadeColour(typename T::V in, const Constants<T>& c) {
    // Unpack and pack both work within 128-bit lanes, so the order is kept.
    const auto lo = affineHalf<T>(T::unpackLo(in, c.zero), c);
    const auto hi = affineHalf<T>(T::unpackHi(in, c.zero), c);
    auto out = T::pack(lo, hi);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        out = T::add8(out, T::and_(T::cmpEq8(in, c.value[p]), c.delta[p]));
    }
    // Bytes that are not scaled come straight from the input.
    return T::blend(out, in, c.keep);
}

// Alpha alone: one byte a pixel, so it is worked on in 32-bit lanes, a
// quarter of the multiplications. The lane's upper half is zero throughout.
template <typename T, bool kPatched>
inline typename T::V fadeAlpha(typename T::V in, const Constants<T>& c) {
    const auto a = T::shiftRight32By24(in);
    auto out = affineHalf<T>(a, c);
    for (int p = 0; kPatched && p < c.patches; ++p) {
        const auto hit = T::cmpEq32(a, c.alphaValue[p]);
        out = T::add32(out, T::and_(hit, c.alphaDelta[p]));
    }
    // Only the low byte of the lane survives the shift: deltas wrap as bytes do.
    return T::or_(T::and_(in, c.keep), T::shiftLeft32By24(out));
}

template <typename T, bool kPatched, bool kAlpha, bool kStream>
std::size_t fadeVectors(const Constants<T>& c, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    std::size_t i = 0;
    for (; i + T::kBytes <= bytes; i += T::kBytes) {
        const auto in = T::load(src + i);
        const auto out = kAlpha ? fadeAlpha<T, kPatched>(in, c) : fadeColour<T, kPatched>(in, c);
        if (kStream) {
            T::stream(dst + i, out);
        } else {
            T::store(dst + i, out);
        }
    }
    return i;
}

// The loop for this row's plan: with or without patches, colour or alpha.
template <typename T, bool kStream>
std::size_t dispatch(const Constants<T>& c, bool alpha, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes) {
    if (c.patches == 0) {
        return alpha ? fadeVectors<T, false, true, kStream>(c, src, dst, bytes)
                     : fadeVectors<T, false, false, kStream>(c, src, dst, bytes);
    }
    return alpha ? fadeVectors<T, true, true, kStream>(c, src, dst, bytes)
                 : fadeVectors<T, true, false, kStream>(c, src, dst, bytes);
}

template <typename T>
void fadeRow(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
             std::size_t bytes) {
    const Constants<T> c(plan);
    std::size_t i = 0;
    if (canStream(plan, dst)) {
        i = alignmentHead(dst, T::kBytes, bytes);
        fadeRowTable(plan, src, dst, i);
        i += dispatch<T, true>(c, plan.alphaOnly, src + i, dst + i, bytes - i);
    } else {
        i = dispatch<T, false>(c, plan.alphaOnly, src, dst, bytes);
    }
    T::tail(plan, src + i, dst + i, bytes - i);
}
