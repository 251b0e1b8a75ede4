// A picture turned upright as its EXIF orientation asks (a camera held
// sideways stores the rows as the sensor read them).
#pragma once

#include "image.h"

namespace vwrender {

// `orientation` 1 to 8 as EXIF numbers them; any other value leaves it.
Image orient(const Image& image, int orientation);

}  // namespace vwrender
