/*
 * Builds a grid of scaled frames in one RGBA image. layoutSheet() settles the sizes and refuses a
 * sheet that is too large before ContactSheet allocates its pixels. place() then shrinks a frame
 * if needed, first by whole-number boxes and then with the stb resampler, blends it over the
 * checkerboard in its tile and draws the time below. The pixels are copied into the sheet, so a
 * frame may be released once place() returns.
 */
#include "sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <stb_easy_font.h>
#include <stb_image_resize.h>

#include "errors.h"
#include "image_io.h"
#include "numbers.h"

namespace vwrender {
namespace {

constexpr std::int64_t kMaxSheetPixels = std::int64_t{1} << 27;
constexpr std::uint8_t kBackground = 32;
constexpr std::uint8_t kLabel = 224;
constexpr std::uint8_t kCheckerLight = 204;
constexpr std::uint8_t kCheckerDark = 153;

// Rounded a * b / c for positive values that fit 32 bits.
std::int32_t scaled(std::int32_t a, std::int32_t b, std::int32_t c) {
    // Adding c / 2 rounds to nearest: 1080 * 200 / 1920 is 112.5 and gives 113. The product is
    // taken in 64 bits, as it can exceed 32.
    return static_cast<std::int32_t>((std::int64_t{a} * b + c / 2) / c);
}

// The sRGB curve: a byte becomes linear light from 0 to 1, so that averages are taken over light
// and not over encoded values.
float toLinear(std::uint8_t v) {
    const float c = v / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t toSrgb(float linear) {
    const float c =
        linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return static_cast<std::uint8_t>(std::clamp(c * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Averages boxes of fx x fy pixels, weighted by alpha in linear light, as
// the resampler after it does: its cost then depends on the tile, not the
// frame, and this pass reads each pixel once.
Image boxReduce(const FrameView& frame, std::int32_t fx, std::int32_t fy) {
    // Computed once, on the first call: a lookup per channel replaces a pow().
    static const auto linear = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v) t[v] = toLinear(static_cast<std::uint8_t>(v));
        return t;
    }();
    Image out;
    // Rounded up, so a remainder gets its own smaller box: 1000 pixels in boxes of 3 give 334, the
    // last 1 pixel wide.
    out.width = (frame.width + fx - 1) / fx;
    out.height = (frame.height + fy - 1) / fy;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    std::vector<float> sums(static_cast<std::size_t>(out.width) * 4);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(out.width));
    for (std::int32_t oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        std::fill(counts.begin(), counts.end(), 0);
        for (std::int32_t y = oy * fy; y < std::min(frame.height, (oy + 1) * fy); ++y) {
            const std::uint8_t* p = frame.row(y);
            for (std::int32_t x = 0; x < frame.width; ++x, p += 4) {
                float* s = &sums[static_cast<std::size_t>(x / fx) * 4];
                const float a = p[3] / 255.0f;
                s[0] += linear[p[0]] * a;
                s[1] += linear[p[1]] * a;
                s[2] += linear[p[2]] * a;
                s[3] += a;
                // Boxes at the right and bottom edges can hold fewer than fx * fy pixels, so they
                // are counted.
                ++counts[static_cast<std::size_t>(x / fx)];
            }
        }
        std::uint8_t* o = out.rgba.data() + static_cast<std::size_t>(oy) * out.width * 4;
        for (std::int32_t ox = 0; ox < out.width; ++ox, o += 4) {
            const float* s = &sums[static_cast<std::size_t>(ox) * 4];
            for (int c = 0; c < 3; ++c) {
                // Dividing by the summed alpha undoes the weighting: an opaque red pixel beside a
                // transparent one stays pure red, at alpha 128. A fully transparent box has no sum
                // to divide by and becomes black.
                o[c] = s[3] > 0.0f ? toSrgb(s[c] / s[3]) : 0;
            }
            o[3] = static_cast<std::uint8_t>(s[3] / counts[static_cast<std::size_t>(ox)] * 255.0f +
                                             0.5f);
        }
    }
    return out;
}

}  // namespace

// Frames that fit a square of tileSize keep their size; larger ones have their longer side brought
// down to it. With 1920x1080 frames, tileSize 320, 10 tiles and 4 columns, the tiles are 320x180
// in 3 rows and the sheet is 1320x644. `tiles` and `columns` must be at least 1, since the row
// count divides by the smaller.
SheetLayout layoutSheet(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t tiles,
                        std::int32_t columns, std::int32_t tileSize) {
    SheetLayout l{};
    l.tileWidth = frameWidth;
    l.tileHeight = frameHeight;
    if (frameWidth > tileSize || frameHeight > tileSize) {
        if (frameWidth >= frameHeight) {
            l.tileWidth = tileSize;
            // A very thin frame still gets one row: 4000x2 at tileSize 320 would round to 0.
            l.tileHeight = std::max(1, scaled(frameHeight, tileSize, frameWidth));
        } else {
            l.tileHeight = tileSize;
            l.tileWidth = std::max(1, scaled(frameWidth, tileSize, frameHeight));
        }
    }
    l.columns = std::min(columns, tiles);
    l.rows = (tiles + l.columns - 1) / l.columns;
    const std::int64_t width =
        SheetLayout::kGap + std::int64_t{l.columns} * (l.tileWidth + SheetLayout::kGap);
    const std::int64_t height =
        SheetLayout::kGap +
        std::int64_t{l.rows} * (l.tileHeight + SheetLayout::kLabelHeight + SheetLayout::kGap);
    if (width * height > kMaxSheetPixels) {
        throw Failure("the contact sheet would be " + std::to_string(width) + "x" +
                      std::to_string(height) +
                      " pixels, too large: use fewer --sheet-frames or a smaller --tile-size");
    }
    l.width = static_cast<std::int32_t>(width);
    l.height = static_cast<std::int32_t>(height);
    return l;
}

// A square is dark where its column and row numbers add up to an odd sum: (9, 0) is dark, (0, 0)
// and (9, 9) are light.
std::uint8_t checkerAt(std::int32_t x, std::int32_t y) {
    return ((x / SheetLayout::kChecker + y / SheetLayout::kChecker) & 1) != 0 ? kCheckerDark
                                                                              : kCheckerLight;
}

ContactSheet::ContactSheet(const SheetLayout& layout) : layout_(layout) {
    sheet_.width = layout.width;
    sheet_.height = layout.height;
    sheet_.rgba.assign(static_cast<std::size_t>(layout.width) * layout.height * 4, kBackground);
    for (std::size_t i = 3; i < sheet_.rgba.size(); i += 4) {
        sheet_.rgba[i] = 255;
    }
}

// `tile` counts from 0 along the rows and must lie within the layout's grid.
void ContactSheet::place(std::int32_t tile, const FrameView& frame, double time) {
    const std::int32_t tw = layout_.tileWidth, th = layout_.tileHeight;
    FrameView drawn = frame;
    // Both buffers live to the end of the call, because `drawn` may point into them.
    std::vector<std::uint8_t> resized;
    Image reduced;
    if (tw != frame.width || th != frame.height) {
        // The boxes leave at least twice the tile's size for the resampler: a 1920-wide frame for
        // a 320-wide tile uses fx = 3 and comes down to 640. Below four times the tile's width, fx
        // stays 1.
        const std::int32_t fx = std::max(1, frame.width / (2 * tw));
        const std::int32_t fy = std::max(1, frame.height / (2 * th));
        if (fx > 1 || fy > 1) {
            reduced = boxReduce(frame, fx, fy);
            drawn = view(reduced);
        }
        resized.resize(static_cast<std::size_t>(tw) * th * 4);
        // Alpha-weighted, so that transparent pixels lend no colour.
        if (stbir_resize_uint8_srgb(drawn.data, drawn.width, drawn.height, drawn.stride,
                                    resized.data(), tw, th, tw * 4, 4, 3, 0) == 0) {
            throw Failure("cannot scale a " + std::to_string(frame.width) + "x" +
                          std::to_string(frame.height) +
                          " frame onto the contact sheet: out of memory");
        }
        drawn = FrameView{resized.data(), tw * 4, tw, th};
    }
    const std::int32_t x0 = layout_.tileX(tile), y0 = layout_.tileY(tile);
    for (std::int32_t y = 0; y < th; ++y) {
        const std::uint8_t* in = drawn.row(y);
        std::uint8_t* out =
            sheet_.rgba.data() + (static_cast<std::size_t>(y0 + y) * sheet_.width + x0) * 4;
        for (std::int32_t x = 0; x < tw; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            const unsigned under = checkerAt(x, y);
            for (int c = 0; c < 3; ++c) {
                // Adding 127 rounds the division. Alpha 255 gives the frame's value and 0 the
                // checkerboard's; 255 at alpha 128 over 204 gives 230.
                out[c] = static_cast<std::uint8_t>((in[c] * a + under * (255 - a) + 127) / 255);
            }
            out[3] = 255;
        }
    }
    drawLabel(tile, time);
}

void ContactSheet::drawLabel(std::int32_t tile, double time) {
    std::string text = formatFixed(time, 2) + " s";
    int scale = 2;
    if (stb_easy_font_width(text.data()) * scale > layout_.tileWidth) {
        scale = 1;
    }
    // The font's quads are axis-aligned rectangles: fill each one, clipped
    // to the tile's column.
    struct Vertex {
        // Matches the 16-byte vertex that stb_easy_font writes; only x and y are used here.
        float x, y, z;
        unsigned char colour[4];
    };
    std::vector<Vertex> quads(4 * 64 * text.size());
    const int count = stb_easy_font_print(0, 0, text.data(), nullptr, quads.data(),
                                          static_cast<int>(quads.size() * sizeof(Vertex)));
    const std::int32_t left = layout_.tileX(tile);
    const std::int32_t right = left + layout_.tileWidth;
    const std::int32_t textWidth = stb_easy_font_width(text.data()) * scale;
    // Centred; a text wider than the tile starts at its left edge and is cut at the right.
    const std::int32_t ox = left + std::max(0, (layout_.tileWidth - textWidth) / 2);
    const std::int32_t oy =
        layout_.tileY(tile) + layout_.tileHeight + (SheetLayout::kLabelHeight - 7 * scale) / 2;
    for (int q = 0; q < count; ++q) {
        const Vertex* v = &quads[q * 4];
        // Vertices 0 and 2 are opposite corners of a quad. The text was laid out from (0, 0), so
        // its coordinates are scaled first and then moved to (ox, oy).
        const std::int32_t xa = ox + static_cast<std::int32_t>(v[0].x) * scale;
        const std::int32_t xb = ox + static_cast<std::int32_t>(v[2].x) * scale;
        const std::int32_t ya = oy + static_cast<std::int32_t>(v[0].y) * scale;
        const std::int32_t yb = oy + static_cast<std::int32_t>(v[2].y) * scale;
        for (std::int32_t y = std::max(ya, 0); y < std::min(yb, sheet_.height); ++y) {
            for (std::int32_t x = std::max(xa, left); x < std::min(xb, right); ++x) {
                std::uint8_t* p =
                    sheet_.rgba.data() + (static_cast<std::size_t>(y) * sheet_.width + x) * 4;
                p[0] = p[1] = p[2] = kLabel;
            }
        }
    }
}

}  // namespace vwrender
