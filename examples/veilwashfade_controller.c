/* veilwashfade under a controller: one pipeline that fades in over the
 * first second and out over one second from 4 s, by switching `fade-in`
 * and `start` at 4 s of stream time.
 *
 *   cc veilwashfade_controller.c $(pkg-config --cflags --libs gstreamer-1.0 \
 *      gstreamer-controller-1.0) -o veilwashfade_controller
 *   GST_PLUGIN_PATH=build/native/gstreamer-1.0 ./veilwashfade_controller in-out.ogv
 */
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <stdio.h>

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUT.ogv\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=150 ! video/x-raw,format=RGBA,width=640,height=360,"
        "framerate=25/1 ! veilwashfade name=fade ! videoconvert ! theoraenc ! oggmux ! "
        "filesink name=out",
        &error);
    if (pipeline == NULL) {
        fprintf(stderr, "%s\n", error->message);
        return 1;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", argv[1], NULL);
    gst_object_unref(out);

    /* Values that hold until the next point: booleans from 0 or 1, and the
     * start in nanoseconds as it is ("absolute"). */
    GstElement* fade = gst_bin_get_by_name(GST_BIN(pipeline), "fade");
    GstControlSource* fade_in = gst_interpolation_control_source_new();
    GstControlSource* start = gst_interpolation_control_source_new();
    g_object_set(fade_in, "mode", GST_INTERPOLATION_MODE_NONE, NULL);
    g_object_set(start, "mode", GST_INTERPOLATION_MODE_NONE, NULL);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(fade_in), 0, 1.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(fade_in), 4 * GST_SECOND,
                                       0.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(start), 0, 0.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(start), 4 * GST_SECOND, 4e9);
    gst_object_add_control_binding(
        GST_OBJECT(fade), gst_direct_control_binding_new(GST_OBJECT(fade), "fade-in", fade_in));
    gst_object_add_control_binding(GST_OBJECT(fade), gst_direct_control_binding_new_absolute(
                                                         GST_OBJECT(fade), "start", start));
    gst_object_unref(fade_in);
    gst_object_unref(start);
    gst_object_unref(fade);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    const int status = GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS ? 0 : 1;
    if (status != 0) {
        gst_message_parse_error(end, &error, NULL);
        fprintf(stderr, "%s\n", error->message);
        g_error_free(error);
    }
    gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return status;
}
