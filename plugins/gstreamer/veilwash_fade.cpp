// The element: properties in nanoseconds under the object lock; for each
// buffer its stream time held within the fade, passthrough where the frame
// would not change, else the frame's planes checked against their memory and
// faded in slices over the element's threads.
#include "veilwash_fade.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <memory>
#include <new>

#if defined(__SANITIZE_THREAD__)
#  include <sanitizer/tsan_interface.h>
#endif

#include "core/fade_math.h"
#include "core/fp_guard.h"
#include "core/kernels/cpu.h"
#include "formats.h"
#include "frame_rows.h"
#include "slice_pool.h"
#include "veilwash.h"

GST_DEBUG_CATEGORY_STATIC(veilwash_fade_debug);
#define GST_CAT_DEFAULT veilwash_fade_debug

namespace {

// What one frame is rendered from, copied out under the object lock.
struct Settings {
    bool fadeIn = true;
    bool alpha = false;
    guint64 duration = GST_SECOND;
    guint64 start = 0;
    bool fromEnd = false;  // start counts back from the stream's end
    guint threads = 1;     // 0: one for each processor
};

}  // namespace

struct VeilwashFade {
    GstVideoFilter parent;
    Settings settings;  // under the object lock
    veilwash::Simd simd;
    // The streaming thread's own, from set_info and before_transform on.
    const vwgst::Format* format;
    vwgst::FrameFade fade;
    guint threads;
    std::unique_ptr<vwgst::SlicePool> pool;
    bool warned;  // of a frame larger than its memory, in this stream
};

struct VeilwashFadeClass {
    GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(VeilwashFade, veilwash_fade, GST_TYPE_VIDEO_FILTER)

namespace {

enum { kPropZero, kPropFadeIn, kPropAlpha, kPropDuration, kPropStart, kPropThreads, kPropAnchor };

enum Anchor { kAnchorStart, kAnchorEnd };

GType anchorType() {
    static const GEnumValue values[] = {{kAnchorStart, "The clip's start", "start"},
                                        {kAnchorEnd, "The clip's end", "end"},
                                        {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("VeilwashFadeAnchor", values);
    return type;
}

VeilwashFade* self(gpointer object) { return reinterpret_cast<VeilwashFade*>(object); }

// The object lock is a GLib mutex, a futex that ThreadSanitizer does not
// see; a sanitized build tells it what the lock orders.
void lock(VeilwashFade* vw) {
    GST_OBJECT_LOCK(vw);
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&vw->settings);
#endif
}

void unlock(VeilwashFade* vw) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&vw->settings);
#endif
    GST_OBJECT_UNLOCK(vw);
}

// An end-anchored fade as a time from its start, held within the fade: its
// last state on the frame that ends `start` before the stream's end, so on
// the last frame with start 0. `left` is how long after this frame the
// stream ends.
guint64 timeFromEnd(const Settings& s, guint64 left) {
    if (left <= s.start) {
        return s.duration;
    }
    const guint64 before = left - s.start;
    return before >= s.duration ? 0 : s.duration - before;
}

// How long after the buffer's frame the segment ends, in stream time; false
// when the segment has no end. A buffer without a duration lasts a frame
// of the negotiated rate.
bool timeLeft(GstVideoFilter* filter, GstBuffer* buffer, guint64 streamTime, guint64& left) {
    const GstSegment& segment = GST_BASE_TRANSFORM(filter)->segment;
    guint64 end = 0;
    if (!GST_CLOCK_TIME_IS_VALID(segment.stop) ||
        gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME, segment.stop, &end) <= 0) {
        return false;
    }
    guint64 frame = GST_BUFFER_DURATION(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(frame)) {
        const GstVideoInfo& info = filter->in_info;
        frame = info.fps_n > 0 && info.fps_d > 0
                    ? gst_util_uint64_scale_int(GST_SECOND, info.fps_d, info.fps_n)
                    : 0;
    }
    const guint64 frameEnd = streamTime > G_MAXUINT64 - frame ? G_MAXUINT64 : streamTime + frame;
    left = end > frameEnd ? end - frameEnd : 0;
    return true;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    VeilwashFade* vw = self(object);
    lock(vw);
    switch (id) {
    case kPropFadeIn:
        vw->settings.fadeIn = g_value_get_boolean(value);
        break;
    case kPropAlpha:
        vw->settings.alpha = g_value_get_boolean(value);
        break;
    case kPropDuration:
        vw->settings.duration = g_value_get_uint64(value);
        break;
    case kPropStart:
        vw->settings.start = g_value_get_uint64(value);
        break;
    case kPropThreads:
        vw->settings.threads = g_value_get_uint(value);
        break;
    case kPropAnchor:
        vw->settings.fromEnd = g_value_get_enum(value) == kAnchorEnd;
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    unlock(vw);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    VeilwashFade* vw = self(object);
    lock(vw);
    switch (id) {
    case kPropFadeIn:
        g_value_set_boolean(value, vw->settings.fadeIn);
        break;
    case kPropAlpha:
        g_value_set_boolean(value, vw->settings.alpha);
        break;
    case kPropDuration:
        g_value_set_uint64(value, vw->settings.duration);
        break;
    case kPropStart:
        g_value_set_uint64(value, vw->settings.start);
        break;
    case kPropThreads:
        g_value_set_uint(value, vw->settings.threads);
        break;
    case kPropAnchor:
        g_value_set_enum(value, vw->settings.fromEnd ? kAnchorEnd : kAnchorStart);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    unlock(vw);
}

gboolean setInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo*) {
    VeilwashFade* vw = self(filter);
    const vwgst::Format* format = vwgst::findFormat(GST_VIDEO_INFO_FORMAT(in));
    const gint64 width = GST_VIDEO_INFO_WIDTH(in), height = GST_VIDEO_INFO_HEIGHT(in);
    // The module's largest frame, so that every size fits its arithmetic.
    // Strides are gints, so within VEILWASH_MAX_ROW_BYTES unless GStreamer's
    // own arithmetic overflowed them.
    static_assert(VEILWASH_MAX_ROW_BYTES >= G_MAXINT, "every gint stride is a row the core takes");
    bool fits = width * height < VEILWASH_MAX_PIXELS;
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(in); ++p) {
        fits = fits && GST_VIDEO_INFO_PLANE_STRIDE(in, p) > 0;
    }
    if (format == nullptr || !fits) {
        GST_WARNING_OBJECT(vw, "refusing %s %" G_GINT64_FORMAT "x%" G_GINT64_FORMAT,
                           gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(in)), width, height);
        return FALSE;
    }
    vw->format = format;
    return TRUE;
}

// The buffer's fade, from the controller synced at its stream time and the
// settings; passthrough when no byte would change, so that a buffer someone
// else holds goes on without a copy. Every double here is computed in the
// default floating-point mode, the controller's too.
void beforeTransform(GstBaseTransform* trans, GstBuffer* buffer) {
    VeilwashFade* vw = self(trans);
    const veilwash::DefaultFloatingPoint mode;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstSegment& segment = trans->segment;
    guint64 streamTime = 0;
    // 1 for a stream time at or after 0, -1 before it, 0 for none (no
    // timestamp, or a segment not in time).
    int sign = 0;
    if (GST_CLOCK_TIME_IS_VALID(pts) && segment.format == GST_FORMAT_TIME) {
        sign = gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME, pts, &streamTime);
    }
    if (sign > 0) {
        gst_object_sync_values(GST_OBJECT(vw), streamTime);
    }
    lock(vw);
    const Settings settings = vw->settings;
    unlock(vw);
    guint64 time = sign > 0 ? streamTime : guint64{0};
    guint64 start = settings.start;
    guint64 left = 0;
    if (settings.fromEnd && sign > 0 && timeLeft(GST_VIDEO_FILTER(vw), buffer, streamTime, left)) {
        time = timeFromEnd(settings, left);
        start = 0;
    }
    // No stream time shows the fade's first state, as time 0 does.
    const double factor =
        veilwash::heldFadeFactorNs(time, start, settings.duration, settings.fadeIn);
    vw->fade = {factor, settings.alpha, vw->simd};
    // Never more threads than processors, whatever is asked.
    const guint processors = g_get_num_processors();
    vw->threads =
        settings.threads == 0 || settings.threads > processors ? processors : settings.threads;
    if (vw->format != nullptr) {
        // Factor 1 keeps every byte, in both cores.
        const bool keeps = vw->fade.factor == 1.0 || (vw->fade.alpha && !vw->format->hasAlpha);
        gst_base_transform_set_passthrough(trans, keeps);
    }
}

constexpr int kSlicesPerThread = 4;

void fadeSlice(void* rows, int index, int count) {
    veilwash::fadeSlice(*static_cast<const veilwash::FramePlanes*>(rows), index, count);
}

// The pool for the threads asked for, made again only when that changes.
vwgst::SlicePool* pool(VeilwashFade* vw) {
    if (vw->threads <= 1) {
        return nullptr;
    }
    const int threads = vw->threads > G_MAXINT ? G_MAXINT : static_cast<int>(vw->threads);
    if (vw->pool == nullptr || vw->pool->asked() != threads) {
        vw->pool.reset();
        vw->pool.reset(new (std::nothrow) vwgst::SlicePool(threads));
    }
    return vw->pool.get();
}

GstFlowReturn transformFrameIp(GstVideoFilter* filter, GstVideoFrame* frame) {
    VeilwashFade* vw = self(filter);
    const veilwash::DefaultFloatingPoint mode;
    veilwash::FramePlanes rows;
    if (!vwgst::frameRows(*frame, *vw->format, vw->fade, rows)) {
        // Neither faded nor passed on: a frame left at full strength in a
        // fade would flash, and the next element would trust the same meta.
        if (!vw->warned) {
            vw->warned = true;
            GST_ELEMENT_WARNING(vw, STREAM, FORMAT, (nullptr),
                                ("dropping buffers whose video planes lie outside their memory "
                                 "or overlap"));
        }
        GST_DEBUG_OBJECT(vw, "dropped a buffer whose planes lie outside its memory or overlap");
        return GST_BASE_TRANSFORM_FLOW_DROPPED;
    }
    vwgst::SlicePool* threads = pool(vw);
    // Several slices a thread, so that one woken late takes fewer.
    std::int64_t slices =
        threads == nullptr ? 1 : std::int64_t{threads->threads()} * kSlicesPerThread;
    if (slices > rows.mostRows) {
        slices = rows.mostRows;
    }
    if (slices > 1) {
        threads->run(fadeSlice, &rows, static_cast<int>(slices));
    } else {
        veilwash::fadeSlice(rows, 0, 1);
    }
    return GST_FLOW_OK;
}

// A new stream may warn again.
gboolean sinkEvent(GstBaseTransform* trans, GstEvent* event) {
    if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
        VeilwashFade* vw = self(trans);
        lock(vw);  // the first the streaming thread sees of the element, perhaps
        vw->warned = false;
        unlock(vw);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        GST_DEBUG_OBJECT(trans, "segment %" GST_SEGMENT_FORMAT, static_cast<const void*>(segment));
    }
    return GST_BASE_TRANSFORM_CLASS(veilwash_fade_parent_class)->sink_event(trans, event);
}

gboolean stop(GstBaseTransform* trans) {
    self(trans)->pool.reset();
    return TRUE;
}

void finalize(GObject* object) {
    VeilwashFade* vw = self(object);
    vw->pool.~unique_ptr();
    vw->settings.~Settings();
    G_OBJECT_CLASS(veilwash_fade_parent_class)->finalize(object);
}

constexpr GParamFlags kFlags =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE |
                             GST_PARAM_MUTABLE_PLAYING);

}  // namespace

static void veilwash_fade_class_init(VeilwashFadeClass* klass) {
    GST_DEBUG_CATEGORY_INIT(veilwash_fade_debug, "veilwashfade", 0, "veilwash fade");
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->finalize = finalize;
    g_object_class_install_property(
        object, kPropFadeIn,
        g_param_spec_boolean("fade-in", "Fade in",
                             "Fade in (from black, or from clear with alpha); false fades out",
                             TRUE, kFlags));
    g_object_class_install_property(
        object, kPropAlpha,
        g_param_spec_boolean("alpha", "Alpha",
                             "Scale only the alpha byte instead of the colour "
                             "(RGBx, BGRx, I420, NV12, YUY2 and UYVY have none: their frames "
                             "pass unchanged)",
                             FALSE, kFlags));
    g_object_class_install_property(
        object, kPropDuration,
        g_param_spec_uint64("duration", "Duration",
                            "Length of the fade in nanoseconds; 0 cuts straight to its end", 0,
                            G_MAXUINT64, GST_SECOND, kFlags));
    g_object_class_install_property(
        object, kPropStart,
        g_param_spec_uint64("start", "Offset",
                            "Stream time at which the fade begins, in nanoseconds; with anchor "
                            "end, how long before the end of the stream's last frame it ends",
                            0, G_MAXUINT64, 0, kFlags));
    g_object_class_install_property(
        object, kPropAnchor,
        g_param_spec_enum("anchor", "Counted from",
                          "start counts the fade from the stream's start; end from the end of its "
                          "segment (a GES clip's end), so that a fade-out follows trims. A "
                          "segment without an end counts from the start",
                          anchorType(), kAnchorStart, kFlags));
    g_object_class_install_property(
        object, kPropThreads,
        g_param_spec_uint("n-threads", "Threads",
                          "Maximum number of threads to use, at most one for each processor "
                          "(0: one for each processor)",
                          0, G_MAXUINT, 1,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                   GST_PARAM_MUTABLE_PLAYING)));

    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        element, "veilwash fade", "Filter/Effect/Video",
        "Fades the picture in or out, from black or through its alpha, exactly as the veilwash "
        "module does",
        "veilwash");
    GstCaps* caps = vwgst::formatCaps();
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    GstBaseTransformClass* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->before_transform = beforeTransform;
    // Passthrough sees no frame: nothing to map, nothing to check.
    base->transform_ip_on_passthrough = FALSE;
    base->sink_event = sinkEvent;
    base->stop = stop;

    GstVideoFilterClass* video = GST_VIDEO_FILTER_CLASS(klass);
    video->set_info = setInfo;
    video->transform_frame_ip = transformFrameIp;
}

static void veilwash_fade_init(VeilwashFade* vw) {
    // Under the lock, so that the streaming thread's first lock orders it.
    lock(vw);
    new (&vw->settings) Settings();
    vw->simd = veilwash::detectSimd();
    vw->format = nullptr;
    vw->fade = {1.0, false, vw->simd};
    vw->threads = 1;
    new (&vw->pool) std::unique_ptr<vwgst::SlicePool>();
    vw->warned = false;
    unlock(vw);
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(vw), TRUE);
}
