// A frame's planes as the fade core takes them, and the slices they are
// faded in: the GStreamer element and the MLT service each fill one in from
// their host's frame, and every slice goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"
#include "core/kernels/yuv_plan.h"

namespace veilwash {

struct PlaneRows {
    std::uint8_t* data;  // row 0
    std::ptrdiff_t stride;
    std::int32_t rowBytes;
    std::int32_t rows;
    SampleOrder order;  // for the YUV core
};

// Up to four planes faded by one plan: a plane of four-byte pixels through
// the RGBA core, or each plane's samples through the YUV core.
struct FramePlanes {
    static constexpr int kMaxPlanes = 4;
    PlaneRows planes[kMaxPlanes];
    int count = 0;
    std::int32_t mostRows = 0;
    bool rgba = false;
    FadePlan rgbaPlan;
    YuvPlan yuvPlan;

    // At most kMaxPlanes.
    void add(const PlaneRows& plane);
};

// Whether each byte of the planes lies in one row at most: no row overlaps
// another of its plane or of any other. A byte in two rows would be faded
// twice, and by two slices at once.
bool rowsApart(const FramePlanes& frame);

// Fades slice `index` of `count` in place: the same share of every plane's
// rows, so that the slices together fade each byte once, whatever the count.
void fadeSlice(const FramePlanes& frame, int index, int count);

}  // namespace veilwash
