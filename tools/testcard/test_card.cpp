/*
 * Computes every pixel independently from its position and the picture's size. The row selects a
 * band, the column selects the colour or alpha within it, and a black ring centred on the picture
 * is then blended over the result. Rows are stored top to bottom as RGBA without padding, and
 * colour is not multiplied by alpha.
 */
#include "test_card.h"

#include <algorithm>
#include <cmath>

namespace vwrender {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kBars[7] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                          {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};

// Full saturation and value; `at` runs over 0 .. 6 * 256 - 1.
Rgb hue(std::int32_t at) {
    // The low eight bits are the position within one of six sectors, where a single channel rises
    // or falls. For example, 300 is sector 1 at step 44, giving {211, 255, 0}.
    const auto up = static_cast<std::uint8_t>(at & 255);
    const auto down = static_cast<std::uint8_t>(255 - (at & 255));
    switch (at >> 8) {
    case 0:
        return {255, up, 0};
    case 1:
        return {down, 255, 0};
    case 2:
        return {0, 255, up};
    case 3:
        return {0, down, 255};
    case 4:
        return {up, 0, 255};
    default:
        return {255, 0, down};
    }
}

std::uint8_t ramp(std::int32_t x, std::int32_t width) {
    // Dividing by width - 1 makes the last column exactly 255; a width of 1 would divide by zero,
    // so it gets 255 directly.
    return static_cast<std::uint8_t>(width > 1 ? std::int64_t{x} * 255 / (width - 1) : 255);
}

}  // namespace

Image makeTestCard(std::int32_t width, std::int32_t height) {
    Image card;
    card.width = width;
    card.height = height;
    card.rgba.resize(static_cast<std::size_t>(width) * height * 4);

    // Bands, top to bottom: bars 1/2, grey ramp 1/8, hue sweep 1/8, alpha 1/4.
    const std::int32_t barsEnd = height / 2;
    // Integer division rounds down: a height of 180 puts the edges at 90, 112 and 135. Very small
    // heights leave some bands empty.
    const std::int32_t greyEnd = height * 5 / 8;
    const std::int32_t hueEnd = height * 3 / 4;
    const double cx = width / 2.0, cy = height / 2.0;
    const double radius = height * 0.4;
    const double halfLine = std::max(1.0, height / 90.0);

    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            Rgb c;
            std::uint8_t alpha = 255;
            if (y < barsEnd) {
                // As x stays below width, the index never passes 6. At width 320, column 45 is
                // still bar 0 and column 46 starts bar 1.
                c = kBars[std::int64_t{x} * 7 / width];
            } else if (y < greyEnd) {
                const std::uint8_t v = ramp(x, width);
                c = {v, v, v};
            } else if (y < hueEnd) {
                c = hue(static_cast<std::int32_t>(std::int64_t{x} * 6 * 256 / width));
            } else {
                c = kBars[std::int64_t{x} * 7 / width];
                alpha = static_cast<std::uint8_t>(255 - ramp(x, width));
            }
            // The circle, in black, its edge smoothed over one pixel.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double off = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
            // At height 180 halfLine is 2, so cover is 1 up to 1.5 pixels from the radius and
            // fades to 0 at 2.5.
            const double cover = std::clamp(halfLine + 0.5 - off, 0.0, 1.0);
            const auto keep = [cover](std::uint8_t v) {
                return static_cast<std::uint8_t>(std::lround(v * (1.0 - cover)));
            };
            std::uint8_t* p = card.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = keep(c.r);
            p[1] = keep(c.g);
            p[2] = keep(c.b);
            // Taking the larger alpha keeps the ring visible where the band beneath it is clear.
            p[3] = std::max(alpha, static_cast<std::uint8_t>(std::lround(255 * cover)));
        }
    }
    return card;
}

}  // namespace vwrender
