// veilwashfade: a GstVideoFilter that fades each frame in place, at the
// buffer's stream time, exactly as the module renders that time.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

GType veilwash_fade_get_type(void);
#define VEILWASH_TYPE_FADE (veilwash_fade_get_type())

G_END_DECLS
