/*
 * Renders a frame through a fresh filter instance and reports where two frames part. moduleFrame
 * sets size and fade, binds the image and then renders; a status other than 0 from either of the
 * last two gives an empty result.
 */
#include "support/module_frames.h"

#include <cmath>
#include <cstdio>

namespace vwtest {
namespace {

// Exact in the module's reader: 17 digits name every double.
std::string durationText(double d) {
    // printf would write "inf" here; 1e999 is still spelled as a decimal, though beyond the
    // largest double, about 1.8e308.
    if (std::isinf(d)) return d > 0 ? "1e999" : "-1e999";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

}  // namespace

std::vector<std::uint8_t> moduleFrame(const Image& image, const ModuleParams& fade, double time) {
    Filter filter;
    filter.setSize(image.width(), image.height());
    filter.set("fadein", fade.fadein ? "true" : "false");
    filter.set("alphafade", fade.alphafade ? "true" : "false");
    filter.set("duration", durationText(fade.duration).c_str());
    if (filter.bind(image) != 0) return {};
    const Frame frame = filter.render(time);
    if (frame.status != 0) return {};
    // The bytes are copied out before the filter is released on return.
    return frameBytes(frame, image.height());
}

std::string firstDifference(const std::vector<std::uint8_t>& frame,
                            const std::vector<std::uint8_t>& expected, std::int32_t width) {
    if (frame.size() != expected.size()) {
        return std::to_string(frame.size()) + " bytes, not " + std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != expected[i]) {
            // Rows are packed, so at width 8 a row is 32 bytes and byte 70 lies in row 2.
            const std::size_t row = i / (static_cast<std::size_t>(width) * 4);
            return "byte " + std::to_string(i) + " (row " + std::to_string(row) + ") is " +
                   std::to_string(frame[i]) + ", not " + std::to_string(expected[i]);
        }
    }
    return {};
}

}  // namespace vwtest
