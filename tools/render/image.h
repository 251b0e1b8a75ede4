// A packed RGBA picture: rows of width * 4 bytes, no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace vwrender {

struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;

    std::int32_t stride() const { return width * 4; }
};

// A frame as the module hands it out: rows `stride` bytes apart.
struct FrameView {
    const std::uint8_t* data;
    std::int32_t stride;
    std::int32_t width;
    std::int32_t height;

    const std::uint8_t* row(std::int32_t r) const {
        return data + static_cast<std::ptrdiff_t>(r) * stride;
    }
};

}  // namespace vwrender
