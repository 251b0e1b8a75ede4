/* veilwashfade in real pipelines, appsrc ! veilwashfade ! appsink: every
 * frame that comes out must be the module's own frame at that buffer's
 * stream time. Cases: formats, segments that start later, times off the
 * frame grid, a seek, no timestamps, a cut, settings changed from the streaming
 * thread, from another thread and by a controller (synced at the stream
 * time, which differs from the timestamps in one case).
 *
 * usage: veilwash_gst_pipeline_test PLUGIN.so WORK_FOLDER
 * The plug-in is loaded by path: a sanitized build cannot be loaded by
 * GStreamer's registry scanner, which is not sanitized. */
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veilwash.h"

/* GStreamer's queues hand buffers between threads under GLib mutexes,
 * futexes that ThreadSanitizer does not see. Probes in the streaming thread
 * mark where a buffer or event comes in from, and a buffer goes out to, the
 * main thread. */
#if defined(__SANITIZE_THREAD__)
#  include <sanitizer/tsan_interface.h>
#  define HAND_OVER(place) __tsan_release(place)
#  define TAKE_OVER(place) __tsan_acquire(place)
#else
#  define HAND_OVER(place) ((void)(place))
#  define TAKE_OVER(place) ((void)(place))
#endif
static int pushed, pulled;

/* Held while the main thread pushes a buffer and lets go of its own
 * references: a buffer that someone else still holds is not writable, and
 * GStreamer would copy it before an in-place transform. */
static GMutex feeding;

static GstPadProbeReturn take_in(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad, (void)info, (void)data;
    g_mutex_lock(&feeding);
    g_mutex_unlock(&feeding);
    TAKE_OVER(&pushed);
    return GST_PAD_PROBE_OK;
}

static GstPadProbeReturn hand_out(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad, (void)info, (void)data;
    HAND_OVER(&pulled);
    return GST_PAD_PROBE_OK;
}

static void mark_hand_overs(GstElement* fade, GstElement* sink) {
    GstPad* in = gst_element_get_static_pad(fade, "sink");
    GstPad* out = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, take_in, NULL, NULL);
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, hand_out, NULL, NULL);
    gst_object_unref(in);
    gst_object_unref(out);
}

/* An odd width, so that the kernels' tails are in every row. */
#define WIDTH 37
#define HEIGHT 6
#define FRAME_BYTES (WIDTH * HEIGHT * 4)
#define FRAME_NS (GST_SECOND / 25)

typedef struct {
    gboolean fade_in, alpha;
    guint64 duration, start;
} Setting;

typedef enum {
    CHANGE_NONE,
    CHANGE_IN_STREAM, /* at one frame, from a probe in the streaming thread */
    CHANGE_THREAD,    /* back and forth from another thread, throughout */
    CHANGE_CONTROLLED /* by a controller: `changed` from `change_at` on */
} Change;

typedef struct {
    const char* name;
    const char* format;
    Setting setting;
    int frames;
    /* Buffer k has the timestamp first_pts + k * FRAME_NS, or none. */
    gboolean untimed;
    guint64 first_pts;
    /* The segment, as after a seek: where it starts, and its stream time. */
    guint64 segment_start, segment_time;
    /* Read from a file by rawvideoparse instead, and a flushing seek to
     * segment_start before playing. */
    gboolean seek;
    Change change;
    Setting changed;
    int change_at;
} Case;

static const Case kCases[] = {
    {.name = "RGBA fade-in, start and duration off the frame grid",
     .format = "RGBA",
     .setting = {TRUE, FALSE, 1234567891, 410000007},
     .frames = 64},
    {.name = "BGRA alpha fade-out, start and duration off the frame grid",
     .format = "BGRA",
     .setting = {FALSE, TRUE, 987654321, 123456789},
     .frames = 40},
    /* Timestamps from 2.8 s in a segment from 3 s whose stream time is
     * 1.5 s: the stream time, not the timestamp, drives the fade. */
    {.name = "RGBA in a segment that starts later",
     .format = "RGBA",
     .setting = {TRUE, FALSE, 2 * GST_SECOND, GST_SECOND},
     .frames = 60,
     .first_pts = 2800 * GST_MSECOND,
     .segment_start = 3 * GST_SECOND,
     .segment_time = 1500 * GST_MSECOND},
    {.name = "BGRA in a segment that starts later",
     .format = "BGRA",
     .setting = {FALSE, TRUE, 1500 * GST_MSECOND, 0},
     .frames = 50,
     .first_pts = 10 * GST_SECOND,
     .segment_start = 10 * GST_SECOND,
     .segment_time = 700 * GST_MSECOND},
    /* A flushing seek in a file: the segment starts, and its stream time
     * is, where the seek went. */
    {.name = "RGBA after a seek",
     .format = "RGBA",
     .setting = {TRUE, FALSE, 1300 * GST_MSECOND, 900 * GST_MSECOND},
     .frames = 50,
     .segment_start = 1200 * GST_MSECOND,
     .segment_time = 1200 * GST_MSECOND,
     .seek = TRUE},
    {.name = "BGRA after a seek",
     .format = "BGRA",
     .setting = {FALSE, TRUE, 700 * GST_MSECOND, 1500 * GST_MSECOND},
     .frames = 50,
     .segment_start = 1 * GST_SECOND,
     .segment_time = 1 * GST_SECOND,
     .seek = TRUE},
    {.name = "RGBA alpha fade-in without timestamps",
     .format = "RGBA",
     .setting = {TRUE, TRUE, GST_SECOND, 0},
     .frames = 4,
     .untimed = TRUE},
    {.name = "BGRA fade-out without timestamps",
     .format = "BGRA",
     .setting = {FALSE, FALSE, GST_SECOND, 0},
     .frames = 4,
     .untimed = TRUE},
    {.name = "BGRA zero duration cuts out",
     .format = "BGRA",
     .setting = {FALSE, FALSE, 0, 5 * GST_SECOND},
     .frames = 8},
    {.name = "RGBx colour fade-in",
     .format = "RGBx",
     .setting = {TRUE, FALSE, GST_SECOND, 0},
     .frames = 30},
    {.name = "BGRx colour fade-out",
     .format = "BGRx",
     .setting = {FALSE, FALSE, GST_SECOND, 200 * GST_MSECOND},
     .frames = 30},
    /* No alpha byte to fade: the frames pass unchanged. */
    {.name = "RGBx alpha passes",
     .format = "RGBx",
     .setting = {TRUE, TRUE, GST_SECOND, 0},
     .frames = 10},
    {.name = "RGBA changed from the streaming thread",
     .format = "RGBA",
     .setting = {TRUE, FALSE, 2 * GST_SECOND, 0},
     .frames = 48,
     .change = CHANGE_IN_STREAM,
     .changed = {FALSE, TRUE, 700000003, 900000000},
     .change_at = 20},
    {.name = "BGRA changed from the streaming thread",
     .format = "BGRA",
     .setting = {FALSE, TRUE, GST_SECOND, 0},
     .frames = 48,
     .change = CHANGE_IN_STREAM,
     .changed = {TRUE, FALSE, 333333333, 1100000000},
     .change_at = 31},
    /* One property at a time, so that each frame has one of two settings. */
    {.name = "RGBA fade-in toggled from another thread",
     .format = "RGBA",
     .setting = {TRUE, FALSE, 1500 * GST_MSECOND, 200 * GST_MSECOND},
     .frames = 300,
     .change = CHANGE_THREAD,
     .changed = {FALSE, FALSE, 1500 * GST_MSECOND, 200 * GST_MSECOND}},
    {.name = "BGRA duration toggled from another thread",
     .format = "BGRA",
     .setting = {TRUE, TRUE, 9 * GST_SECOND, 0},
     .frames = 300,
     .change = CHANGE_THREAD,
     .changed = {TRUE, TRUE, 3 * GST_SECOND, 0}},
    /* The README's controller: in over 1 s from 0, out over 1 s from 3 s. */
    {.name = "RGBA in then out by a controller",
     .format = "RGBA",
     .setting = {TRUE, FALSE, GST_SECOND, 0},
     .frames = 110,
     .change = CHANGE_CONTROLLED,
     .changed = {FALSE, FALSE, GST_SECOND, 3 * GST_SECOND},
     .change_at = 75},
    /* The same controller in a segment whose timestamps run 20 s ahead of
     * its stream time: synced at the timestamp, `start` would be 3 s and
     * the fade out from the first frame. */
    {.name = "RGBA in then out by a controller, timestamps apart from stream time",
     .format = "RGBA",
     .setting = {TRUE, FALSE, GST_SECOND, 0},
     .frames = 110,
     .first_pts = 20 * GST_SECOND,
     .segment_start = 20 * GST_SECOND,
     .segment_time = 0,
     .change = CHANGE_CONTROLLED,
     .changed = {FALSE, FALSE, GST_SECOND, 3 * GST_SECOND},
     .change_at = 75},
};

static void fill(guint8* p, guint32 seed) {
    guint32 x = seed * 2654435761u + 1u;
    for (int i = 0; i < FRAME_BYTES; ++i) {
        x = x * 1664525u + 1013904223u;
        p[i] = (guint8)(x >> 24);
    }
}

/* The module's frame at the buffer's stream time (negative or none when
 * `timed` is false), held within the fade. */
static void module_frame(const guint8* in, const Setting* s, gboolean timed, gint64 stream,
                         guint8* out) {
    double duration = 1.0, time = 1.0; /* no duration: the end at once */
    if (s->duration > 0) {
        guint64 t = 0;
        if (timed && stream > 0 && (guint64)stream > s->start) {
            t = MIN((guint64)stream - s->start, s->duration);
        }
        duration = (double)s->duration;
        time = (double)t;
    }
    InfoStore* vw = NULL;
    char text[40];
    unsigned char* frame = NULL;
    int32_t stride = 0;
    if (mfilter_initInfoStore(&vw) != VEILWASH_OK) abort();
    snprintf(text, sizeof text, "%d", WIDTH);
    mfilter_setParam(vw, "width", text);
    snprintf(text, sizeof text, "%d", HEIGHT);
    mfilter_setParam(vw, "height", text);
    snprintf(text, sizeof text, "%.17g", duration);
    mfilter_setParam(vw, "duration", text);
    mfilter_setParam(vw, "fadein", s->fade_in ? "true" : "false");
    mfilter_setParam(vw, "alphafade", s->alpha ? "true" : "false");
    if (mfilter_setInputImage(vw, 0, 0.0, WIDTH, HEIGHT, in, WIDTH * 4) != VEILWASH_OK ||
        mfilter_beginReadFrame(vw, time, &frame, &stride) != VEILWASH_OK) {
        fprintf(stderr, "module: %s\n", mfilter_getLastError(vw));
        abort();
    }
    memcpy(out, frame, FRAME_BYTES);
    mfilter_releaseInfoStore(vw);
}

static void expected_frame(const Case* c, const Setting* s, const guint8* in, gint64 stream,
                           guint8* out) {
    if (s->alpha && c->format[3] == 'x') {
        memcpy(out, in, FRAME_BYTES);
        return;
    }
    module_frame(in, s, !c->untimed && stream >= 0, stream, out);
}

static void set_setting(GstElement* fade, const Setting* s) {
    g_object_set(fade, "fade-in", s->fade_in, "alpha", s->alpha, "duration", s->duration, "start",
                 s->start, NULL);
}

typedef struct {
    const Case* c;
    GstElement* fade;
    volatile gint done;
    volatile gint changes;
} Run;

static GstPadProbeReturn change_in_stream(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    Run* run = data;
    (void)pad;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_BUFFER_PTS(buffer) == run->c->first_pts + (guint64)run->c->change_at * FRAME_NS) {
        set_setting(run->fade, &run->c->changed);
    }
    return GST_PAD_PROBE_OK;
}

/* Sets the one property that differs, back and forth, until the run ends. */
static gpointer change_from_thread(gpointer data) {
    Run* run = data;
    const Setting *from = &run->c->setting, *to = &run->c->changed;
    for (guint i = 0; !g_atomic_int_get(&run->done); ++i) {
        const Setting* s = i % 2 ? from : to;
        if (from->fade_in != to->fade_in) g_object_set(run->fade, "fade-in", s->fade_in, NULL);
        if (from->duration != to->duration) g_object_set(run->fade, "duration", s->duration, NULL);
        g_atomic_int_inc(&run->changes);
        g_usleep(50);
    }
    return NULL;
}

static void add_controller(GstElement* fade, const Case* c) {
    const GstClockTime at = (GstClockTime)c->change_at * FRAME_NS;
    GstControlSource* fade_in = gst_interpolation_control_source_new();
    GstControlSource* start = gst_interpolation_control_source_new();
    g_object_set(fade_in, "mode", GST_INTERPOLATION_MODE_NONE, NULL);
    g_object_set(start, "mode", GST_INTERPOLATION_MODE_NONE, NULL);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(fade_in), 0, 1.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(fade_in), at, 0.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(start), 0, 0.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(start), at, (double)at);
    gst_object_add_control_binding(
        GST_OBJECT(fade), gst_direct_control_binding_new(GST_OBJECT(fade), "fade-in", fade_in));
    gst_object_add_control_binding(GST_OBJECT(fade), gst_direct_control_binding_new_absolute(
                                                         GST_OBJECT(fade), "start", start));
    gst_object_unref(fade_in);
    gst_object_unref(start);
}

static int first_difference(const guint8* a, const guint8* b) {
    for (int i = 0; i < FRAME_BYTES; ++i) {
        if (a[i] != b[i]) return i;
    }
    return -1;
}

/* Returns the number of frames that failed, or -1 if the run did not. */
static const char* work; /* a folder for the files of the seek cases */

static int run_case(const Case* c) {
    guint8(*inputs)[FRAME_BYTES] = g_malloc(sizeof *inputs * (gsize)c->frames);
    for (int k = 0; k < c->frames; ++k) fill(inputs[k], (guint32)k + 1u);
    gchar* description;
    if (c->seek) {
        gchar* path = g_strdup_printf("%s/%s.raw", work, c->format);
        FILE* file = fopen(path, "wb");
        if (file == NULL ||
            fwrite(inputs, FRAME_BYTES, (size_t)c->frames, file) != (size_t)c->frames ||
            fclose(file) != 0) {
            fprintf(stderr, "%s: cannot write %s\n", c->name, path);
            return -1;
        }
        gchar* format = g_ascii_strdown(c->format, -1);
        description = g_strdup_printf(
            "filesrc location=%s ! rawvideoparse format=%s width=%d height=%d framerate=25/1 ! "
            "veilwashfade name=fade ! appsink name=sink sync=false",
            path, format, WIDTH, HEIGHT);
        g_free(format);
        g_free(path);
    } else {
        description = g_strdup(
            "appsrc name=src format=time handle-segment-change=true ! veilwashfade name=fade ! "
            "appsink name=sink sync=false");
    }
    GError* error = NULL;
    GstElement* pipeline = gst_parse_launch(description, &error);
    g_free(description);
    if (pipeline == NULL) {
        fprintf(stderr, "%s: %s\n", c->name, error->message);
        return -1;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* fade = gst_bin_get_by_name(GST_BIN(pipeline), "fade");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, c->format, "width",
                                        G_TYPE_INT, WIDTH, "height", G_TYPE_INT, HEIGHT,
                                        "framerate", GST_TYPE_FRACTION, 25, 1, NULL);
    set_setting(fade, &c->setting);
    mark_hand_overs(fade, sink);
    Run run = {c, fade, 0, 0};
    GThread* thread = NULL;
    if (c->change == CHANGE_IN_STREAM) {
        GstPad* pad = gst_element_get_static_pad(fade, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, change_in_stream, &run, NULL);
        gst_object_unref(pad);
    } else if (c->change == CHANGE_CONTROLLED) {
        add_controller(fade, c);
    }
    HAND_OVER(&pushed); /* the elements as made and set, to the streaming thread */
    if (c->seek) {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, NULL, NULL, GST_CLOCK_TIME_NONE);
        if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                     GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE,
                                     (gint64)c->segment_start)) {
            fprintf(stderr, "%s: the seek was refused\n", c->name);
        }
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (c->change == CHANGE_THREAD) {
        thread = g_thread_new("change", change_from_thread, &run);
    }

    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = c->segment_start;
    segment.time = c->segment_time;
    /* Where each buffer's bytes lie: in place, the same bytes come out. */
    const guint8** memory = g_malloc0(sizeof *memory * (gsize)c->frames);
    for (int k = 0; src != NULL && k < c->frames; ++k) {
        GstBuffer* buffer = gst_buffer_new_memdup(inputs[k], FRAME_BYTES);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        memory[k] = map.data;
        gst_buffer_unmap(buffer, &map);
        if (!c->untimed) {
            GST_BUFFER_PTS(buffer) = c->first_pts + (guint64)k * FRAME_NS;
            GST_BUFFER_DURATION(buffer) = FRAME_NS;
        }
        GstSample* sample = gst_sample_new(buffer, caps, &segment, NULL);
        /* A change between one buffer and the next, so that the frames
         * cannot all pass before the other thread has begun. */
        while (c->change == CHANGE_THREAD && g_atomic_int_get(&run.changes) <= k) g_usleep(10);
        g_mutex_lock(&feeding);
        HAND_OVER(&pushed);
        gst_app_src_push_sample(GST_APP_SRC(src), sample);
        gst_sample_unref(sample);
        gst_buffer_unref(buffer);
        g_mutex_unlock(&feeding);
    }
    if (src != NULL) gst_app_src_end_of_stream(GST_APP_SRC(src));

    /* A sink drops the buffers that end before its segment starts. */
    int shown = 0;
    for (int k = 0; k < c->frames; ++k) {
        shown += c->untimed || c->first_pts + (guint64)(k + 1) * FRAME_NS > c->segment_start;
    }
    int failed = 0, count = 0, only_old = 0, only_new = 0;
    guint8 expected[FRAME_BYTES], other[FRAME_BYTES];
    GstSample* sample;
    while ((sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) != NULL) {
        TAKE_OVER(&pulled);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        /* Which input this is: by its timestamp, or, without, by its place. */
        const int k = c->untimed ? count : (int)((pts - c->first_pts) / FRAME_NS);
        ++count;
        GstMapInfo map;
        if (k < 0 || k >= c->frames || GST_CLOCK_TIME_IS_VALID(pts) == c->untimed ||
            !gst_buffer_map(buffer, &map, GST_MAP_READ) || map.size != FRAME_BYTES) {
            fprintf(stderr, "%s: frame %d is not one of ours\n", c->name, k);
            ++failed;
            gst_sample_unref(sample);
            continue;
        }
        const gint64 stream = (gint64)(c->first_pts + (guint64)k * FRAME_NS) -
                              (gint64)c->segment_start + (gint64)c->segment_time;
        const Setting* s = &c->setting;
        if ((c->change == CHANGE_IN_STREAM || c->change == CHANGE_CONTROLLED) &&
            k >= c->change_at) {
            s = &c->changed;
        }
        if (memory[k] != NULL && map.data != memory[k]) {
            fprintf(stderr, "%s: frame %d was copied, not faded in place\n", c->name, k);
            ++failed;
        }
        expected_frame(c, s, inputs[k], stream, expected);
        int at = first_difference(map.data, expected);
        if (c->change == CHANGE_THREAD) {
            expected_frame(c, &c->changed, inputs[k], stream, other);
            const int other_at = first_difference(map.data, other);
            only_old += at < 0 && other_at >= 0;
            only_new += other_at < 0 && at >= 0;
            if (other_at < 0) at = -1;
        }
        if (at >= 0) {
            fprintf(stderr, "%s: frame %d, byte %d (row %d) is %u, not %u\n", c->name, k, at,
                    at / (WIDTH * 4), map.data[at], expected[at]);
            ++failed;
        }
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
    }
    g_atomic_int_set(&run.done, 1);
    if (thread != NULL) g_thread_join(thread);
    if (count != shown) {
        fprintf(stderr, "%s: %d frames came out, not %d\n", c->name, count, shown);
        ++failed;
    }
    if (c->change == CHANGE_THREAD && (only_old == 0 || only_new == 0)) {
        fprintf(stderr, "%s: %d frames of the old setting only, %d of the new: no change seen\n",
                c->name, only_old, only_new);
        ++failed;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    g_free(inputs);
    g_free(memory);
    gst_caps_unref(caps);
    if (src != NULL) gst_object_unref(src);
    gst_object_unref(fade);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return failed;
}

/* The module's largest frame is the element's: caps of a larger one are
 * refused when they arrive, before any buffer of that size is made. */
static int refuses(int width, int height) {
    char description[200];
    snprintf(description, sizeof description,
             "appsrc name=src format=time caps=video/x-raw,format=RGBA,width=%d,height=%d,"
             "framerate=25/1 ! veilwashfade ! appsink sync=false",
             width, height);
    GstElement* pipeline = gst_parse_launch(description, NULL);
    if (pipeline == NULL) return 0;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_new_allocate(NULL, 4, NULL));
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    int refused = 0;
    if (end != NULL && GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR) {
        GError* error = NULL;
        gchar* debug = NULL;
        gst_message_parse_error(end, &error, &debug);
        refused = debug != NULL && strstr(debug, "not-negotiated") != NULL;
        g_error_free(error);
        g_free(debug);
    }
    if (end != NULL) gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(pipeline);
    return refused;
}

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s PLUGIN.so WORK_FOLDER\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    work = argv[2];
    GstPlugin* plugin = gst_plugin_load_file(argv[1], &error);
    if (plugin == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], error->message);
        return 1;
    }
    gst_object_unref(plugin);
    int failed = 0;
    for (size_t i = 0; i < G_N_ELEMENTS(kCases); ++i) {
        const int f = run_case(&kCases[i]);
        fprintf(stderr, "%s %s\n", f == 0 ? "ok  " : "FAIL", kCases[i].name);
        failed += f != 0;
    }
    static const int kTooLarge[][2] = {{32768, 32768}, {32767, 32769}, {1 << 30, 1}};
    for (size_t i = 0; i < G_N_ELEMENTS(kTooLarge); ++i) {
        const int ok = refuses(kTooLarge[i][0], kTooLarge[i][1]);
        fprintf(stderr, "%s %dx%d refused at negotiation\n", ok ? "ok  " : "FAIL", kTooLarge[i][0],
                kTooLarge[i][1]);
        failed += !ok;
    }
    gst_deinit();
    return failed == 0 ? 0 : 1;
}
