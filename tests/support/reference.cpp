/*
 * Computes the expected RGBA frame in plain scalar code. packRows drops the gaps between rows,
 * then fadedFrame takes one factor from moduleFactor for the whole frame and passes either the
 * alpha bytes or the colour bytes through fadedByte.
 */
#include "support/reference.h"

#include <cstddef>

namespace vwtest {

double moduleFactor(const ModuleParams& fade, double time) {
    const double q = time / fade.duration;
    return fade.fadein ? q : 1.0 - q;
}

std::uint8_t fadedByte(std::uint8_t value, double factor) {
    const double product = value * factor;
    // Written as a negation so that NaN also gives 0; it would fail a plain <= test and reach the
    // cast.
    if (!(product > 0.0)) return 0;
    if (product >= 255.0) return 255;
    return static_cast<std::uint8_t>(product);
}

std::vector<std::uint8_t> packRows(const std::uint8_t* rowZero, std::int32_t width,
                                   std::int32_t height, std::int32_t stride) {
    std::vector<std::uint8_t> out;
    for (std::int32_t r = 0; r < height; ++r) {
        // Widened before the product; a negative stride walks back from rowZero.
        const std::uint8_t* row = rowZero + static_cast<std::ptrdiff_t>(r) * stride;
        out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
    }
    return out;
}

std::vector<std::uint8_t> fadedFrame(std::vector<std::uint8_t> packed, const ModuleParams& fade,
                                     double time) {
    const double factor = moduleFactor(fade, time);
    for (std::size_t i = 0; i < packed.size(); ++i) {
        if ((i % 4 == 3) == fade.alphafade) packed[i] = fadedByte(packed[i], factor);
    }
    return packed;
}

}  // namespace vwtest
