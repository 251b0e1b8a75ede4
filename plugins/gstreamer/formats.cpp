#include "formats.h"

#include <cstddef>

namespace vwgst {
namespace {

using veilwash::kAlphaPlane;
using veilwash::kAyuv;
using veilwash::kChromaPlane;
using veilwash::kLumaPlane;
using veilwash::kUyvy;
using veilwash::kYuyv;

// Alpha or padding in byte 3, whatever order the colours come in: the
// RGBA core reads byte 3 as alpha, so the x formats pass an alpha fade.
const Format kFormats[] = {
    {GST_VIDEO_FORMAT_RGBA, true, true, 1, {{0, 0, kLumaPlane}}},
    {GST_VIDEO_FORMAT_BGRA, true, true, 1, {{0, 0, kLumaPlane}}},
    {GST_VIDEO_FORMAT_RGBx, true, false, 1, {{0, 0, kLumaPlane}}},
    {GST_VIDEO_FORMAT_BGRx, true, false, 1, {{0, 0, kLumaPlane}}},
    {GST_VIDEO_FORMAT_I420,
     false,
     false,
     3,
     {{0, 0, kLumaPlane}, {1, 1, kChromaPlane}, {2, 2, kChromaPlane}}},
    // Y, then U and V interleaved.
    {GST_VIDEO_FORMAT_NV12, false, false, 2, {{0, 0, kLumaPlane}, {1, 1, kChromaPlane}}},
    {GST_VIDEO_FORMAT_YUY2, false, false, 1, {{0, 1, kYuyv}}},
    {GST_VIDEO_FORMAT_UYVY, false, false, 1, {{0, 1, kUyvy}}},
    {GST_VIDEO_FORMAT_AYUV, false, true, 1, {{0, 0, kAyuv}}},
    {GST_VIDEO_FORMAT_A420,
     false,
     true,
     4,
     {{0, 0, kLumaPlane}, {1, 1, kChromaPlane}, {2, 2, kChromaPlane}, {3, 3, kAlphaPlane}}},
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
