// The pixel formats veilwashfade takes, each with the call that fades a
// frame of it. Adding a format is a row in the table (formats.cpp) and, for a
// new layout, one such call; nothing else in the element names a format.
#pragma once

#include <gst/video/video.h>

#include <cstddef>

#include "core/kernels/cpu.h"

namespace vwgst {

// One frame's fade: the factor from the time, and what it scales.
struct FrameFade {
    double factor;
    bool alpha;
    veilwash::Simd simd;
};

struct Format {
    GstVideoFormat format;
    // Fades the mapped frame in place.
    void (*fade)(GstVideoFrame* frame, const FrameFade& fade);
};

// The row for `format`, or null if the element does not take it.
const Format* findFormat(GstVideoFormat format);

// video/x-raw caps of every format in the table, for the pad templates.
GstCaps* formatCaps();

}  // namespace vwgst
