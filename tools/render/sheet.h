// A contact sheet: frames in rows, each scaled down to fit its tile, drawn
// over a checkerboard so that transparency shows, with its time beneath.
#pragma once

#include <cstdint>

#include "image.h"

namespace vwrender {

struct SheetLayout {
    static constexpr std::int32_t kGap = 8;
    static constexpr std::int32_t kLabelHeight = 24;
    static constexpr std::int32_t kChecker = 8;  // side of a checkerboard square

    std::int32_t tileWidth, tileHeight;  // a frame as drawn
    std::int32_t columns, rows;
    std::int32_t width, height;  // the whole sheet

    std::int32_t tileX(std::int32_t tile) const {
        return kGap + (tile % columns) * (tileWidth + kGap);
    }
    std::int32_t tileY(std::int32_t tile) const {
        return kGap + (tile / columns) * (tileHeight + kLabelHeight + kGap);
    }
};

// Throws Failure when the sheet would be too large to hold.
SheetLayout layoutSheet(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t tiles,
                        std::int32_t columns, std::int32_t tileSize);

// The checkerboard's grey at (x, y) of a tile.
std::uint8_t checkerAt(std::int32_t x, std::int32_t y);

class ContactSheet {
  public:
    explicit ContactSheet(const SheetLayout& layout);

    void place(std::int32_t tile, const FrameView& frame, double time);
    const Image& image() const { return sheet_; }

  private:
    void drawLabel(std::int32_t tile, double time);

    SheetLayout layout_;
    Image sheet_;
};

}  // namespace vwrender
