// The YUV vector row kernel, written once over an instruction set's traits
// `T` (sse2_traits.h, avx2_traits.h), in their 16-bit lanes. Include it only
// inside an unnamed namespace of the instruction set's own file, after them.

template <typename T>
struct YuvConstants {
    using V = typename T::V;
    V black, keep, multiplier;
    V value[FadePlan::kMaxPatches], delta[FadePlan::kMaxPatches];
    int patches;

    // Lane L of either half holds a byte whose index is L modulo 8 (and, for
    // 256-bit vectors, modulo 16 within its 128-bit lane): every period
    // divides 8, so lane L's kind is the order's at L.
    YuvConstants(const YuvPlan& plan, SampleOrder order) {
        std::int16_t blacks[T::kBytes / 2], keeps[T::kBytes / 2];
        for (std::size_t l = 0; l < T::kBytes / 2; ++l) {
            const int kind = static_cast<int>(order.kinds[l % order.period]);
            blacks[l] = plan.black[kind];
            keeps[l] = plan.moves[kind] ? 0 : -1;
        }
        black = T::loadLanes16(blacks);
        keep = T::loadLanes16(keeps);
        multiplier = T::set16(static_cast<short>(plan.multiplier));
        patches = plan.patches;
        for (int p = 0; p < plan.patches; ++p) {
            value[p] = T::set16(plan.patchValue[p]);
            delta[p] = T::set16(plan.patchDelta[p]);
        }
    }
};

template <typename T>
inline typename T::V fadeLanes(typename T::V v, const YuvConstants<T>& c) {
    using V = typename T::V;
    const V d = T::sub16(v, c.black);
    const V sign = T::shiftRightArith16By15(d);
    const V a = T::sub16(T::xor_(d, sign), sign);
    V q = T::mulHigh16(a, c.multiplier);
    for (int p = 0; p < c.patches; ++p) {
        q = T::add16(q, T::and_(T::eq16(a, c.value[p]), c.delta[p]));
    }
    const V moved = T::add16(c.black, T::sub16(T::xor_(q, sign), sign));
    return T::ifThenElse(c.keep, v, moved);
}

template <typename T>
void fadeYuvRow(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src, std::uint8_t* dst,
                std::size_t bytes) {
    using V = typename T::V;
    const YuvConstants<T> c(plan, order);
    const V zero = T::zero();
    std::size_t i = 0;
    for (; i + T::kBytes <= bytes; i += T::kBytes) {
        const V s = T::loadU(src + i);
        const V lo = fadeLanes<T>(T::unpackLo8(s, zero), c);
        const V hi = fadeLanes<T>(T::unpackHi8(s, zero), c);
        T::storeU(dst + i, T::packUnsigned16(lo, hi));
    }
    T::finish();
    // A whole number of vectors keeps the order's phase.
    fadeYuvRowTable(plan, order, src + i, dst + i, bytes - i);
}
