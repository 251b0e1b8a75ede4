// Times in frames from the filter's in point, held within the fade, then the
// frame in whatever format the pipeline asks for, never converted.
#include "filter.h"

#include "core/fade_math.h"
#include "core/fp_guard.h"
#include "frame_fade.h"

namespace vwmlt {
namespace {

// The factor at a position: the fade's first state before `start`, its last
// after the end, and its last throughout when there is no fade. Frames
// throughout, so a fade of n frames steps by exactly 1 / n.
double factorAt(mlt_properties properties, mlt_position position) {
    const veilwash::DefaultFloatingPoint mode;  // MLT's clock values are read in it too
    const bool fadeIn = mlt_properties_get_int(properties, "fadein") != 0;
    const double duration = mlt_properties_get_position(properties, "duration");
    const double start = mlt_properties_get_position(properties, "start");
    return veilwash::heldFadeFactor(static_cast<double>(position), start, duration, fadeIn);
}

int getImage(mlt_frame frame, std::uint8_t** image, mlt_image_format* format, int* width,
             int* height, int) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    FadeSettings settings{};
    settings.factor = factorAt(properties, mlt_filter_get_position(filter, frame));
    settings.alphaOnly = mlt_properties_get_int(properties, "alphafade") != 0;
    settings.threads = mlt_properties_get_int(properties, "threads");
    // Factor 1 keeps every byte: the frame goes on as it came.
    const bool keeps = settings.factor == 1.0;
    if (!keeps && !isNative(*format, *width, *height)) {
        *format = mlt_image_yuv422;  // what MLT's own filters fall back on
    }
    const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error != 0 || keeps) {
        return error;
    }
    settings.fullRange = mlt_properties_get_int(MLT_FRAME_PROPERTIES(frame), "full_range") != 0;
    if (!fadeFrame(frame, *image, *format, *width, *height, settings)) {
        mlt_log_warning(MLT_FILTER_SERVICE(filter), "frame left unfaded: %s %dx%d\n",
                        mlt_image_format_name(*format), *width, *height);
    }
    return 0;
}

mlt_frame process(mlt_filter filter, mlt_frame frame) {
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, getImage);
    return frame;
}

}  // namespace

mlt_filter createFilter(mlt_profile, mlt_service_type, const char*, const void*) {
    mlt_filter filter = mlt_filter_new();
    if (filter == nullptr) {
        return nullptr;
    }
    filter->process = process;
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set_int(properties, "fadein", 1);
    mlt_properties_set_int(properties, "alphafade", 0);
    // One second at the profile's rate, as a clock value MLT reads in frames.
    mlt_properties_set(properties, "duration", "00:00:01.000");
    mlt_properties_set(properties, "start", "0");
    mlt_properties_set_int(properties, "threads", 0);
    return filter;
}

}  // namespace vwmlt
