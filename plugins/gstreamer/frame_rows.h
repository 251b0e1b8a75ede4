// A mapped frame as rows to fade: each plane of its format checked against
// the memory mapped for it, then faded in place through the fade core, a
// slice of every plane's rows at a time.
#pragma once

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"
#include "core/kernels/yuv_plan.h"
#include "formats.h"

namespace vwgst {

struct PlaneRows {
    std::uint8_t* data;  // row 0
    std::ptrdiff_t stride;
    std::int32_t rowBytes;
    std::int32_t rows;
    veilwash::SampleOrder order;
};

struct FrameRows {
    PlaneRows planes[4];
    int count;
    std::int32_t mostRows;
    bool rgba;
    veilwash::FadePlan rgbaPlan;
    veilwash::YuvPlan yuvPlan;
};

// The planes of `frame` to fade, and the plan; false if a plane's rows do
// not lie within the memory mapped for it (a video meta that claims more
// than the buffer holds), overlap one another, or are larger than the core
// takes.
bool frameRows(const GstVideoFrame& frame, const Format& format, const FrameFade& fade,
               FrameRows& rows);

// Fades slice `index` of `count`: the same share of every plane's rows,
// so that the slices together fade each byte once, whatever the count.
void fadeSlice(const FrameRows& rows, int index, int count);

}  // namespace vwgst
