/*
 * Builds the element from a property string and runs it inside a GstHarness with fixed caps,
 * reporting failures as test failures. The constructor loads the plug-in, sets the properties,
 * attaches a bus and sends the caps, in that order, so pushes can follow at once. Warnings gather
 * on that bus until warnings() drains it.
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace vwgsttest {

void loadPlugin() {
    // The initialiser of a local static runs once, so a failed load is reported once and not tried
    // again.
    static const bool loaded = [] {
        gst_init(nullptr, nullptr);
        GError* error = nullptr;
        GstPlugin* plugin = gst_plugin_load_file(VEILWASH_GST_PLUGIN, &error);
        if (plugin == nullptr) {
            ADD_FAILURE() << "cannot load " << VEILWASH_GST_PLUGIN << ": " << error->message;
            g_error_free(error);
            return false;
        }
        gst_object_unref(plugin);
        return true;
    }();
    (void)loaded;
}

GstCaps* capsAt25(const GstVideoInfo& info) {
    GstCaps* caps = gst_video_info_to_caps(&info);
    gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, 25, 1, nullptr);
    return caps;
}

Harness::Harness(const GstVideoInfo& info, const char* properties) {
    loadPlugin();
    GstElement* fade = gst_element_factory_make("veilwashfade", nullptr);
    gchar** pairs = g_strsplit(properties, " ", -1);
    for (gchar** pair = pairs; *pair != nullptr; ++pair) {
        gchar** kv = g_strsplit(*pair, "=", 2);
        // Splitting into at most two parts keeps a later '=' in the value; a piece with no '=' is
        // skipped.
        if (kv[0] != nullptr && kv[1] != nullptr)
            gst_util_set_object_arg(G_OBJECT(fade), kv[0], kv[1]);
        g_strfreev(kv);
    }
    g_strfreev(pairs);
    // Sinks the floating reference, so that the unref below drops ours and leaves the harness its
    // own.
    gst_object_ref_sink(fade);
    h_ = gst_harness_new_with_element(fade, "sink", "src");
    gst_object_unref(fade);
    bus_ = gst_bus_new();
    gst_element_set_bus(h_->element, bus_);
    gst_harness_set_src_caps(h_, capsAt25(info));
}

Harness::~Harness() {
    gst_element_set_bus(h_->element, nullptr);
    gst_object_unref(bus_);
    gst_harness_teardown(h_);
}

GstBuffer* Harness::push(GstBuffer* buffer) {
    if (gst_harness_push(h_, buffer) != GST_FLOW_OK) {
        ADD_FAILURE() << "the push failed";
        return nullptr;
    }
    // Does not wait: the push has already run the element on this thread, so nothing queued means
    // nothing came out.
    return gst_harness_try_pull(h_);
}

void Harness::pushEvent(GstEvent* event) { gst_harness_push_event(h_, event); }

int Harness::warnings() {
    int count = 0;
    while (GstMessage* m = gst_bus_pop_filtered(bus_, GST_MESSAGE_WARNING)) {
        ++count;
        gst_message_unref(m);
    }
    return count;
}

}  // namespace vwgsttest
