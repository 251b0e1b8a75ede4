// libgstveilwash.so: the plug-in GStreamer finds, holding veilwashfade.
#include <gst/gst.h>

#include "veilwash_fade.h"

namespace {

gboolean init(GstPlugin* plugin) {
    // Rank none keeps autoplugging from choosing the element, so a pipeline has to name it. A
    // failed registration returns FALSE, which fails the plug-in's load.
    return gst_element_register(plugin, "veilwashfade", GST_RANK_NONE, VEILWASH_TYPE_FADE);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, veilwash,
                  "Fades video in or out exactly as the veilwash module does", init,
                  VEILWASH_VERSION, "MIT/X11", PACKAGE, "Unknown package origin")
