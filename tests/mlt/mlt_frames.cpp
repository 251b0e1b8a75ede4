/*
 * Wraps a picture in a frame that owns its pixels, and reads a frame back as rgba, which makes MLT
 * run the filters processed onto it.
 */
#include "mlt_frames.h"

#include <algorithm>

namespace vwtest {

mlt_frame handMadeFrame(const std::vector<std::uint8_t>& picture, mlt_image_format format,
                        int width, int height, mlt_position position) {
    const int size = static_cast<int>(picture.size());
    // From MLT's pool, because the frame gives it back with mlt_pool_release when it is closed.
    auto* image = static_cast<std::uint8_t*>(mlt_pool_alloc(size));
    std::copy(picture.begin(), picture.end(), image);
    mlt_frame frame = mlt_frame_init(nullptr);
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    mlt_frame_set_image(frame, image, size, mlt_pool_release);
    mlt_properties_set_int(properties, "format", format);
    mlt_properties_set_int(properties, "width", width);
    mlt_properties_set_int(properties, "height", height);
    mlt_frame_set_position(frame, position);
    return frame;
}

const std::uint8_t* rgbaImage(mlt_frame frame, int width, int height) {
    std::uint8_t* image = nullptr;
    mlt_image_format format = mlt_image_rgba;
    if (mlt_frame_get_image(frame, &image, &format, &width, &height, 1) != 0 ||
        format != mlt_image_rgba) {
        return nullptr;
    }
    // Still owned by the frame: read it before mlt_frame_close.
    return image;
}

}  // namespace vwtest
