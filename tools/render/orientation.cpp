#include "orientation.h"

#include <cstring>

namespace vwrender {

Image orient(const Image& image, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return image;
    }
    // Each orientation is a choice of three steps: rows become columns
    // (5 to 8), then the picture is mirrored left to right, top to bottom.
    const bool turned = orientation >= 5;
    const bool mirrorX =
        orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool mirrorY =
        orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    Image out;
    out.width = turned ? image.height : image.width;
    out.height = turned ? image.width : image.height;
    out.rgba.resize(image.rgba.size());
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::int32_t tx = turned ? y : x, ty = turned ? x : y;
            const std::size_t to =
                static_cast<std::size_t>(mirrorY ? out.height - 1 - ty : ty) * out.width +
                (mirrorX ? out.width - 1 - tx : tx);
            std::memcpy(&out.rgba[to * 4],
                        &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4], 4);
        }
    }
    return out;
}

}  // namespace vwrender
