// The fade calls of veilwashfade's YUV formats: each plane of the mapped
// frame faded in place through the YUV core, the black level of luma from
// the caps' colour range.
#pragma once

#include <gst/video/video.h>

#include "formats.h"

namespace vwgst {

void fadeI420(GstVideoFrame* frame, const FrameFade& fade);  // Y, U, V planes
void fadeA420(GstVideoFrame* frame, const FrameFade& fade);  // Y, U, V, A planes
void fadeNv12(GstVideoFrame* frame, const FrameFade& fade);  // Y, then U and V interleaved
void fadeYuy2(GstVideoFrame* frame, const FrameFade& fade);  // Y U Y V
void fadeUyvy(GstVideoFrame* frame, const FrameFade& fade);  // U Y V Y
void fadeAyuv(GstVideoFrame* frame, const FrameFade& fade);  // A Y U V

}  // namespace vwgst
