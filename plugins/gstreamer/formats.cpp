#include "formats.h"

#include <cstdint>

#include "core/fade_image.h"
#include "core/kernels/plan.h"
#include "yuv_layouts.h"

namespace vwgst {
namespace {

// Four bytes a pixel, the colour in bytes 0 to 2 and alpha in byte 3: the
// module's own layout, whatever order the colours come in.
void fadeColourAlpha(GstVideoFrame* frame, const Fade& fade) {
    const veilwash::FadePlan plan = veilwash::makePlan(fade.factor, fade.alpha, fade.simd);
    auto* pixels = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    const std::ptrdiff_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    veilwash::fadeImage(plan, pixels, stride, pixels, stride,
                        GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame));
}

// Byte 3 is padding: an alpha fade leaves the frame as it is.
void fadeColourPadding(GstVideoFrame* frame, const Fade& fade) {
    if (!fade.alpha) {
        fadeColourAlpha(frame, fade);
    }
}

const Format kFormats[] = {
    {GST_VIDEO_FORMAT_RGBA, fadeColourAlpha},
    {GST_VIDEO_FORMAT_BGRA, fadeColourAlpha},
    {GST_VIDEO_FORMAT_RGBx, fadeColourPadding},
    {GST_VIDEO_FORMAT_BGRx, fadeColourPadding},
    // YUV in its own layout; the formats without alpha pass an alpha fade.
    {GST_VIDEO_FORMAT_I420, fadeI420},
    {GST_VIDEO_FORMAT_NV12, fadeNv12},
    {GST_VIDEO_FORMAT_YUY2, fadeYuy2},
    {GST_VIDEO_FORMAT_UYVY, fadeUyvy},
    {GST_VIDEO_FORMAT_AYUV, fadeAyuv},
    {GST_VIDEO_FORMAT_A420, fadeA420},
};

}  // namespace

const Format* findFormat(GstVideoFormat format) {
    for (const Format& f : kFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

GstCaps* formatCaps() {
    GstVideoFormat formats[G_N_ELEMENTS(kFormats)];
    for (std::size_t i = 0; i < G_N_ELEMENTS(kFormats); ++i) {
        formats[i] = kFormats[i].format;
    }
    return gst_video_make_raw_caps(formats, G_N_ELEMENTS(kFormats));
}

}  // namespace vwgst
