#include "orientation.h"

#include <cstring>

namespace vwrender {

Image orient(const Image& image, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return image;
    }
    const std::int32_t w = image.width, h = image.height;
    const bool turned = orientation >= 5;  // rows become columns
    Image out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.rgba.resize(image.rgba.size());
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            std::int32_t tx = x, ty = y;
            switch (orientation) {
            case 2:
                tx = w - 1 - x;
                break;  // mirrored
            case 3:
                tx = w - 1 - x, ty = h - 1 - y;
                break;  // upside down
            case 4:
                ty = h - 1 - y;
                break;  // mirrored upside down
            case 5:
                tx = y, ty = x;
                break;  // transposed
            case 6:
                tx = h - 1 - y, ty = x;
                break;  // turned a quarter clockwise
            case 7:
                tx = h - 1 - y, ty = w - 1 - x;
                break;  // transversed
            case 8:
                tx = y, ty = w - 1 - x;
                break;  // a quarter anticlockwise
            }
            std::memcpy(&out.rgba[(static_cast<std::size_t>(ty) * out.width + tx) * 4],
                        &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4], 4);
        }
    }
    return out;
}

}  // namespace vwrender
