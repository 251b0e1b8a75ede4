// The vector row kernel, written once over an instruction set's traits `T`,
// named as Highway names its operations:
//   V, kBytes                  the vector type and its width
//   loadU, storeU, stream      unaligned load and store; streaming store (aligned)
//   set8/16/32                 constants
//   and_, or_, xor_, andNot    andNot(a, b) is ~a & b
//   shiftRight16By4/8, shiftLeft16By8, shiftRight32By24, shiftLeft32By24,
//   shiftLeftSame16, shiftRightSame16/32(v, count)  shifts of each lane
//   mulHigh16, min16           unsigned 16-bit lanes
//   eq8/32, add8/32, sub8/32   all ones in each lane of eq's equal lanes
//   orAnd(o, a1, a2)           o | (a1 & a2)
//   kBlend                     ifThenElse(mask, yes, no), `yes` where the
//     mask's bytes are set, is one instruction
//   tail(plan, src, dst, bytes) the bytes that fill no whole vector
//   kLookup, and with it loadDup128 and tableLookupBytesOr0(table, index):
//     the bytes of a 16-byte table by index within each 128-bit lane, 0 for
//     an index with its top bit set
// Include it only inside an unnamed namespace of the instruction set's own
// file: internal linkage keeps every copy in the file compiled for it.

#include "core/kernels/copy_body.h"

template <typename T>
struct Constants {
    using V = typename T::V;
    V multiplier, keep, lowBytes, oddColour, saturated, delta, delta32;
    __m128i count;
    V value[FadePlan::kMaxPatches], value32[FadePlan::kMaxPatches];
    V roundedUpLow, roundedUpHighReversed, bitOf, nibble;
    V lookupValue;
    __m128i lookupCount;

    explicit Constants(const FadePlan& plan) {
        multiplier = T::set16(static_cast<short>(plan.multiplier));
        keep = T::set32(plan.alphaOnly ? 0x00FFFFFF : static_cast<int>(0xFF000000u));
        lowBytes = T::set16(0x00FF);  // also bytes 0 and 2, the even colour bytes
        oddColour = T::set32(0x0000FF00);
        saturated = T::set16(255);
        count = _mm_cvtsi32_si128(plan.shift);
        // Colour deltas touch no alpha byte.
        delta = T::set32(static_cast<int>(0x00010101u * static_cast<std::uint8_t>(plan.delta)));
        delta32 = T::set32(plan.delta);
        const int patches = plan.kind == PlanKind::ScalePatched ? plan.patches : 0;
        for (int p = 0; p < patches; ++p) {
            value[p] = T::set8(static_cast<char>(plan.patchValue[p]));
            value32[p] = T::set32(plan.patchValue[p]);
        }
        if constexpr (T::kLookup) {
            nibble = T::set8(15);
            if (plan.kind == PlanKind::ScaleLookupPatched) {
                lookupValue = T::loadDup128(plan.lookupValue);
                lookupCount = _mm_cvtsi32_si128(plan.lookupShift);
            }
            if (plan.kind == PlanKind::ScaleRoundedUp) {
                static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                       1, 2, 4, 8, 16, 32, 64, 128};
                std::uint8_t reversed[16];
                for (int l = 0; l < 16; ++l) reversed[l] = plan.roundedUp[31 - l];
                roundedUpLow = T::loadDup128(plan.roundedUp);
                roundedUpHighReversed = T::loadDup128(reversed);
                bitOf = T::loadDup128(kBits);
            }
        }
    }
};

// Which correction follows the product, known when compiled: none, a count
// of patched values (so that the compares stay in registers), the
// rounded-up set, or the values looked up by one key. A looked-up
// correction also knows whether its key is shifted and whether its delta
// moves down, which spares a mask where the blend or the lane keeps the
// other bytes.
enum class Correction { None, Patches, RoundedUp, Lookup };
enum LookupFlags : unsigned { kShiftedKey = 1, kMovesDown = 2 };

template <Correction kKind, int kCount = 0, unsigned kFlags = 0>
struct Fix {
    static constexpr Correction kind = kKind;
    static constexpr int patches = kKind == Correction::Patches ? kCount : 0;
    static constexpr bool lookup = kKind == Correction::Lookup;
    static constexpr bool shiftedKey = lookup && (kFlags & kShiftedKey);
    static constexpr bool movesDown = lookup && (kFlags & kMovesDown);
    static constexpr bool roundedUp = kKind == Correction::RoundedUp;
};

// The product of 16-bit lanes that hold one byte value each; v << shift fits
// 16 bits, and a factor above 1 is capped at 255.
template <typename T, bool kScaleUp>
inline typename T::V product(typename T::V v16, const Constants<T>& c) {
    if (!kScaleUp) return T::mulHigh16(v16, c.multiplier);
    return T::min16(T::mulHigh16(T::shiftLeftSame16(v16, c.count), c.multiplier), c.saturated);
}

// All ones in each byte whose value is rounded up, else 0: the set's byte of
// its low nibble (a lookup gives 0 for an index with the top bit set, so the
// value answers for values below 128 and its complement, with the nibble
// reversed, for the rest), then the bit of its high nibble. Few constants,
// so that 32-bit code keeps them in its eight registers.
template <typename T>
inline typename T::V roundedUp(typename T::V in, const Constants<T>& c) {
    const auto byte =
        T::or_(T::tableLookupBytesOr0(c.roundedUpLow, in),
               T::tableLookupBytesOr0(c.roundedUpHighReversed, T::xor_(in, T::set8(-1))));
    const auto bit = T::tableLookupBytesOr0(c.bitOf, T::and_(T::shiftRight16By4(in), c.nibble));
    return T::eq8(T::and_(byte, bit), bit);
}

// All ones in each byte of `v` that is the value its key names, else 0. A
// shifted key shifts the lanes `v` holds its values in, 16 or 32 bits wide:
// the bits that come in from the next byte are masked off with the rest.
template <typename T, typename F, bool kLanes32>
inline typename T::V lookedUp(typename T::V v, const Constants<T>& c) {
    auto key = v;
    if constexpr (F::shiftedKey) {
        key = kLanes32 ? T::shiftRightSame32(v, c.lookupCount)
                       : T::shiftRightSame16(v, c.lookupCount);
    }
    return T::eq8(v, T::tableLookupBytesOr0(c.lookupValue, T::and_(key, c.nibble)));
}

template <typename T, typename F, bool kScaleUp>
inline typename T::V fadeColour(typename T::V in, const Constants<T>& c) {
    // Even and odd bytes in 16-bit lanes: no shuffle, and every product fits
    // its byte again. Below 1 the odd colour byte is multiplied where it
    // stands, high in its lane: the product's high byte is then its own.
    typename T::V out;
    if constexpr (kScaleUp) {
        const auto even = product<T, true>(T::and_(in, c.lowBytes), c);
        const auto odd = product<T, true>(T::shiftRight16By8(in), c);
        out = T::andNot(c.keep, T::or_(even, T::shiftLeft16By8(odd)));
    } else {
        const auto even = T::mulHigh16(T::and_(in, c.lowBytes), c.multiplier);
        const auto odd = T::mulHigh16(T::and_(in, c.oddColour), c.multiplier);
        out = T::or_(even, T::and_(odd, c.oddColour));
    }
    // Alpha is 0 here, and the deltas leave it so.
    if constexpr (F::patches > 0) {
        auto hit = T::eq8(in, c.value[0]);
        for (int p = 1; p < F::patches; ++p) hit = T::or_(hit, T::eq8(in, c.value[p]));
        out = T::add8(out, T::and_(hit, c.delta));
    }
    if constexpr (F::lookup) {
        const auto hit = lookedUp<T, F, false>(in, c);
        // Without the blend, hits on alpha must not reach its zero.
        if constexpr (!T::kBlend) {
            out = T::add8(out, T::and_(hit, c.delta));
        } else if constexpr (F::movesDown) {
            out = T::add8(out, hit);
        } else {
            out = T::sub8(out, hit);
        }
    }
    // All ones is -1. Bytes that are not scaled come straight from the input:
    // a blend where it is one instruction, else into the zero alpha, which the
    // set must then leave alone.
    if constexpr (T::kBlend) {
        if constexpr (F::roundedUp) out = T::sub8(out, roundedUp<T>(in, c));
        return T::ifThenElse(c.keep, in, out);
    } else {
        if constexpr (F::roundedUp) {
            out = T::sub8(out, T::andNot(c.keep, roundedUp<T>(in, c)));
        }
        return T::orAnd(out, in, c.keep);
    }
}

// Alpha alone: one byte a pixel, so it is worked on in 32-bit lanes, a
// quarter of the multiplications. The lane's upper half is zero throughout.
template <typename T, typename F, bool kScaleUp>
inline typename T::V fadeAlpha(typename T::V in, const Constants<T>& c) {
    const auto a = T::shiftRight32By24(in);
    auto out = product<T, kScaleUp>(a, c);
    if constexpr (F::patches > 0) {
        auto hit = T::eq32(a, c.value32[0]);
        for (int p = 1; p < F::patches; ++p) hit = T::or_(hit, T::eq32(a, c.value32[p]));
        out = T::add32(out, T::and_(hit, c.delta32));
    }
    // The lane's upper bytes hold 0, which key 0 never names, so a hit is
    // 255 in its lane: -1 or +1 in the low byte that survives.
    if constexpr (F::lookup) {
        const auto hit = lookedUp<T, F, true>(a, c);
        out = F::movesDown ? T::add32(out, hit) : T::sub32(out, hit);
    }
    // Only the low byte of the lane survives the shift: deltas wrap as bytes do.
    out = T::or_(T::and_(in, c.keep), T::shiftLeft32By24(out));
    if constexpr (F::roundedUp) {
        out = T::sub8(out, T::andNot(c.keep, roundedUp<T>(in, c)));
    }
    return out;
}

template <typename T, typename F, bool kScaleUp, bool kAlpha, bool kStream>
std::size_t fadeVectors(const Constants<T>& shared, const std::uint8_t* src, std::uint8_t* dst,
                        std::size_t bytes) {
    // A copy no store can alias, so that the constants stay in registers.
    const Constants<T> c = shared;
    std::size_t i = 0;
    for (; i + T::kBytes <= bytes; i += T::kBytes) {
        const auto in = T::loadU(src + i);
        const auto out =
            kAlpha ? fadeAlpha<T, F, kScaleUp>(in, c) : fadeColour<T, F, kScaleUp>(in, c);
        if (kStream) {
            T::stream(dst + i, out);
        } else {
            T::storeU(dst + i, out);
        }
    }
    return i;
}

template <typename T, typename F, bool kStream>
std::size_t dispatchMode(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                         std::uint8_t* dst, std::size_t bytes) {
    if (plan.shift == 0) {
        return plan.alphaOnly ? fadeVectors<T, F, false, true, kStream>(c, src, dst, bytes)
                              : fadeVectors<T, F, false, false, kStream>(c, src, dst, bytes);
    }
    return plan.alphaOnly ? fadeVectors<T, F, true, true, kStream>(c, src, dst, bytes)
                          : fadeVectors<T, F, true, false, kStream>(c, src, dst, bytes);
}

// The loop of a patched plan's count.
template <typename T, bool kStream, int kPatches = 1>
std::size_t dispatchPatches(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                            std::uint8_t* dst, std::size_t bytes) {
    if constexpr (kPatches <= FadePlan::kMaxPatches) {
        if (plan.patches == kPatches) {
            return dispatchMode<T, Fix<Correction::Patches, kPatches>, kStream>(c, plan, src, dst,
                                                                                bytes);
        }
        return dispatchPatches<T, kStream, kPatches + 1>(c, plan, src, dst, bytes);
    }
    return 0;
}

// The loop of a looked-up plan's delta.
template <typename T, bool kStream, unsigned kKey>
std::size_t dispatchLookup(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                           std::uint8_t* dst, std::size_t bytes) {
    if (plan.delta < 0) {
        return dispatchMode<T, Fix<Correction::Lookup, 0, kKey | kMovesDown>, kStream>(c, plan, src,
                                                                                       dst, bytes);
    }
    return dispatchMode<T, Fix<Correction::Lookup, 0, kKey>, kStream>(c, plan, src, dst, bytes);
}

// The loop of this plan's kind; 0 bytes done for a kind this level has no
// loop for.
template <typename T, bool kStream>
std::size_t dispatch(const Constants<T>& c, const FadePlan& plan, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes) {
    switch (plan.kind) {
    case PlanKind::Scale:
        return dispatchMode<T, Fix<Correction::None>, kStream>(c, plan, src, dst, bytes);
    case PlanKind::ScalePatched:
        return dispatchPatches<T, kStream>(c, plan, src, dst, bytes);
    case PlanKind::ScaleLookupPatched:
        if constexpr (T::kLookup) {
            return plan.lookupShift > 0
                       ? dispatchLookup<T, kStream, kShiftedKey>(c, plan, src, dst, bytes)
                       : dispatchLookup<T, kStream, 0>(c, plan, src, dst, bytes);
        }
        break;
    case PlanKind::ScaleRoundedUp:
        if constexpr (T::kLookup)
            return dispatchMode<T, Fix<Correction::RoundedUp>, kStream>(c, plan, src, dst, bytes);
        break;
    case PlanKind::Copy:
    case PlanKind::Table:
        break;
    }
    return 0;
}

template <typename T>
void fadeRow(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes,
             Stores stores) {
    const bool stream = streamsRow(stores, dst);
    if (plan.kind == PlanKind::Copy) {
        copyPlanRow<T>(src, dst, bytes, stream);
        return;
    }
    // The table of levels gives this kernel only the kinds it has a loop
    // for; another would be done by the tail, whole.
    const Constants<T> c(plan);
    std::size_t i = 0;
    if (stream) {
        i = alignmentHead(dst, T::kBytes, bytes);
        fadeRowTable(plan, src, dst, i, Stores::Cached);
        i += dispatch<T, true>(c, plan, src + i, dst + i, bytes - i);
    } else {
        i = dispatch<T, false>(c, plan, src, dst, bytes);
    }
    T::tail(plan, src + i, dst + i, bytes - i);
}
