/*
 * Fades a mapped YUV frame in place. Each entry point supplies a table of planes, and fadePlanes
 * builds one plan from the fade and the frame's colour range, then runs it over those planes in
 * turn. The tables differ in the component that measures a row and in the sample order handed to
 * the core. The frame must be mapped for writing and already have the layout its function expects,
 * as the format is not looked at here.
 */
#include "yuv_layouts.h"

#include <cstddef>
#include <cstdint>

#include "core/kernels/yuv_plan.h"
#include "core/yuv_image.h"

namespace vwgst {
namespace {

using veilwash::SampleOrder;

// A plane, and the component whose width in samples times its pixel stride
// spans the plane's row: for packed 4:2:2, a chroma component, so that the
// row ends with whole groups of Y U Y V.
struct PlaneOf {
    int plane;
    int component;
    SampleOrder order;
};

template <std::size_t N>
void fadePlanes(GstVideoFrame* frame, const Fade& fade, const PlaneOf (&planes)[N]) {
    // Any range other than 0 to 255, an unknown one included, is faded as limited.
    const bool full = GST_VIDEO_INFO_COLORIMETRY(&frame->info).range == GST_VIDEO_COLOR_RANGE_0_255;
    const veilwash::YuvPlan plan = veilwash::makeYuvPlan(
        fade.factor, full ? veilwash::YuvRange::Full : veilwash::YuvRange::Limited, fade.alpha,
        fade.simd);
    for (const PlaneOf& p : planes) {
        auto* data = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, p.plane));
        const std::ptrdiff_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, p.plane);
        // Widened first, so the product is taken in 64 bits. A YUY2 row 5 pixels wide has 3 chroma
        // samples 4 bytes apart, giving 12 bytes; luma would give 5 * 2 = 10 and cut the last
        // group.
        const gint64 rowBytes = gint64{GST_VIDEO_FRAME_COMP_WIDTH(frame, p.component)} *
                                GST_VIDEO_FRAME_COMP_PSTRIDE(frame, p.component);
        veilwash::fadeSamples(plan, p.order, data, stride, data, stride,
                              static_cast<std::int32_t>(rowBytes),
                              GST_VIDEO_FRAME_COMP_HEIGHT(frame, p.component));
    }
}

}  // namespace

void fadeI420(GstVideoFrame* frame, const Fade& fade) {
    static const PlaneOf planes[] = {{0, 0, veilwash::kLumaPlane},
                                     {1, 1, veilwash::kChromaPlane},
                                     {2, 2, veilwash::kChromaPlane}};
    fadePlanes(frame, fade, planes);
}

void fadeA420(GstVideoFrame* frame, const Fade& fade) {
    static const PlaneOf planes[] = {{0, 0, veilwash::kLumaPlane},
                                     {1, 1, veilwash::kChromaPlane},
                                     {2, 2, veilwash::kChromaPlane},
                                     {3, 3, veilwash::kAlphaPlane}};
    fadePlanes(frame, fade, planes);
}

void fadeNv12(GstVideoFrame* frame, const Fade& fade) {
    // Component 1 has a pixel stride of 2, so its width spans the V bytes as well and V needs no
    // entry.
    static const PlaneOf planes[] = {{0, 0, veilwash::kLumaPlane}, {1, 1, veilwash::kChromaPlane}};
    fadePlanes(frame, fade, planes);
}

void fadeYuy2(GstVideoFrame* frame, const Fade& fade) {
    static const PlaneOf planes[] = {{0, 1, veilwash::kYuyv}};
    fadePlanes(frame, fade, planes);
}

void fadeUyvy(GstVideoFrame* frame, const Fade& fade) {
    // Measured as YUY2 is; only the order differs, with luma in the odd bytes.
    static const PlaneOf planes[] = {{0, 1, veilwash::kUyvy}};
    fadePlanes(frame, fade, planes);
}

void fadeAyuv(GstVideoFrame* frame, const Fade& fade) {
    static const PlaneOf planes[] = {{0, 0, veilwash::kAyuv}};
    fadePlanes(frame, fade, planes);
}

}  // namespace vwgst
