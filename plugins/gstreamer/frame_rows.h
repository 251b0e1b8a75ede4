// A mapped frame as rows to fade: each plane of its format checked against
// the memory mapped for it and against the other planes, for the fade core
// to fade in place a slice of every plane's rows at a time.
#pragma once

#include <gst/video/video.h>

#include "core/frame_planes.h"
#include "formats.h"

namespace vwgst {

// The planes of `frame` to fade, and the plan; false if a plane's rows do
// not lie within the memory mapped for it (a video meta that claims more
// than the buffer holds), overlap one another or another plane's, or are
// larger than the core takes.
bool frameRows(const GstVideoFrame& frame, const Format& format, const FrameFade& fade,
               veilwash::FramePlanes& rows);

}  // namespace vwgst
