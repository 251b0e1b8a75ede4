// The pixel formats veilwashfade takes, each as the planes that are faded
// and the core each goes through. Adding a format is a row in the table
// (formats.cpp); nothing else in the element names a format.
#pragma once

#include <gst/video/video.h>

#include "core/kernels/cpu.h"
#include "core/kernels/yuv_plan.h"

namespace vwgst {

// One frame's fade: the factor from the time, and what it scales.
struct FrameFade {
    double factor;
    bool alpha;
    veilwash::Simd simd;
};

// A plane, and the component whose width in samples times its pixel stride
// spans the plane's row: for packed 4:2:2, a chroma component, so that the
// row ends with whole groups of Y U Y V.
struct PlaneOf {
    int plane;
    int component;
    veilwash::SampleOrder order;  // for the YUV core
};

struct Format {
    GstVideoFormat format;
    // Four bytes a pixel, colour in bytes 0 to 2: the RGBA core, the
    // module's own layout. Otherwise each plane through the YUV core.
    bool rgba;
    // Without alpha, an alpha fade changes nothing.
    bool hasAlpha;
    int planeCount;
    PlaneOf planes[4];
};

// The row for `format`, or null if the element does not take it.
const Format* findFormat(GstVideoFormat format);

// video/x-raw caps of every format in the table, for the pad templates.
GstCaps* formatCaps();

}  // namespace vwgst
