// Times in frames from the clip's first visible frame, held within the fade,
// then the frame in whatever format the pipeline asks for, never converted.
#include "filter.h"

#include <cstring>

#include "core/fade_math.h"
#include "core/fp_guard.h"
#include "frame_fade.h"

namespace vwmlt {
namespace {

// Where a frame lies in its clip, and the clip's length in frames (0 when
// no clip is known).
struct ClipTime {
    double time;
    double length;
};

// A clip's first and last frames, when `properties` names one. MLT takes an
// out point of 0 for none.
bool clipBounds(mlt_properties properties, mlt_position& in, mlt_position& out) {
    if (properties == nullptr || mlt_properties_get(properties, "out") == nullptr) {
        return false;
    }
    in = mlt_properties_get_position(properties, "in");
    out = mlt_properties_get_position(properties, "out");
    return out > 0 && out >= in;
}

// Whether `service` made the frame itself, as the frame's original producer
// or the parent of the cut that is: such a producer numbers its frames by
// its own position (mlt_producer_position), which counts from its in point.
bool madeTheFrame(mlt_service service, mlt_frame frame) {
    mlt_producer original = mlt_frame_get_original_producer(frame);
    return original != nullptr &&
           MLT_PRODUCER_SERVICE(mlt_producer_cut_parent(original)) == service;
}

// The frame's place in the clip. MLT compares a filter's own in and out
// points (Shotcut sets a clip's there) with the frame's position, so they
// are in its numbering. The service a filter is attached to gives its
// frames the numbering its in and out are in, and the clip is its in to
// its out: a cut hands on its parent's frames, numbered as the parent
// counts, where its own in and out lie; a playlist, tractor or chain
// renumbers what it hands on as in + position (mlt_producer_frame). Only
// the producer that made the frame counts from its own in: its frames are
// 0 at its in already. A filter attached to nothing (a field's) takes the
// in and out MLT hands the frame, those of the service that ran it, which
// are this filter's only until the next filter runs, so they are read
// here. Without any, the position counts from the filter's start, and the
// clip's end is unknown.
ClipTime clipTime(mlt_filter filter, mlt_frame frame) {
    const double position = static_cast<double>(mlt_frame_get_position(frame));
    mlt_position in = 0, out = 0;
    double from = 0.0;
    auto service = static_cast<mlt_service>(
        mlt_properties_get_data(MLT_FILTER_PROPERTIES(filter), "service", nullptr));
    if (clipBounds(MLT_FILTER_PROPERTIES(filter), in, out)) {
        from = static_cast<double>(in);
    } else if (service != nullptr && clipBounds(MLT_SERVICE_PROPERTIES(service), in, out)) {
        from = madeTheFrame(service, frame) ? 0.0 : static_cast<double>(in);
    } else if (clipBounds(MLT_FRAME_PROPERTIES(frame), in, out)) {
        from = static_cast<double>(in);
    } else {
        return {static_cast<double>(mlt_filter_get_position(filter, frame)), 0.0};
    }
    return {position - from, static_cast<double>(out) - static_cast<double>(in) + 1.0};
}

// The factor at a clip time: the fade's first state before it, its last
// after it, and its last throughout when there is no fade. Frames
// throughout, so a fade of n frames steps by exactly 1 / n. Anchored at the
// end, the last state is reached `start` frames before the clip's last
// frame; with no clip known the fade counts from the start.
double clipFactor(mlt_properties properties, const ClipTime& clip) {
    const veilwash::DefaultFloatingPoint mode;  // MLT's clock values are read in it too
    const bool fadeIn = mlt_properties_get_int(properties, "fadein") != 0;
    const double duration = mlt_properties_get_position(properties, "duration");
    double start = mlt_properties_get_position(properties, "start");
    const char* anchor = mlt_properties_get(properties, "anchor");
    if (anchor != nullptr && std::strcmp(anchor, "end") == 0 && clip.length > 0.0) {
        start = clip.length - 1.0 - start - duration;
    }
    return veilwash::heldFadeFactor(clip.time, start, duration, fadeIn);
}

int getImage(mlt_frame frame, std::uint8_t** image, mlt_image_format* format, int* width,
             int* height, int) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    mlt_properties properties = MLT_FILTER_PROPERTIES(filter);
    mlt_properties clip = mlt_frame_get_unique_properties(frame, MLT_FILTER_SERVICE(filter));
    FrameFadeSettings settings{};
    settings.factor = clipFactor(properties, {mlt_properties_get_double(clip, "clip_time"),
                                              mlt_properties_get_double(clip, "clip_length")});
    settings.alphaOnly = mlt_properties_get_int(properties, "alphafade") != 0;
    settings.threads = mlt_properties_get_int(properties, "threads");
    // Factor 1 keeps every byte: the frame goes on as it came.
    const bool keeps = settings.factor == 1.0;
    if (!keeps && !isNative(*format)) {
        *format = mlt_image_yuv422;  // what MLT's own filters fall back on
    }
    int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error != 0 || keeps) {
        return error;
    }
    // Without a converter (no consumer, no loader), MLT hands back the
    // producer's format whatever was asked; asked again, it converts the
    // image it has where it can.
    if (!isNative(*format)) {
        *format = mlt_image_yuv422;
        error = mlt_frame_get_image(frame, image, format, width, height, 1);
        if (error != 0) {
            return error;
        }
    }
    settings.fullRange = mlt_properties_get_int(MLT_FRAME_PROPERTIES(frame), "full_range") != 0;
    if (!fadeFrame(frame, *image, *format, *width, *height, settings)) {
        mlt_log_warning(MLT_FILTER_SERVICE(filter), "frame left unfaded: %s %dx%d\n",
                        mlt_image_format_name(*format), *width, *height);
    }
    return 0;
}

mlt_frame process(mlt_filter filter, mlt_frame frame) {
    mlt_properties clip = mlt_frame_unique_properties(frame, MLT_FILTER_SERVICE(filter));
    if (clip == nullptr) {
        return frame;
    }
    const ClipTime at = clipTime(filter, frame);
    mlt_properties_set_double(clip, "clip_time", at.time);
    mlt_properties_set_double(clip, "clip_length", at.length);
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
    mlt_properties_set(properties, "anchor", "start");
    mlt_properties_set_int(properties, "threads", 0);
    return filter;
}

}  // namespace vwmlt
