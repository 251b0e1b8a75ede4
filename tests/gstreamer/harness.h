// veilwashfade in a GstHarness: each buffer pushed, transformed and pulled
// on the calling thread, so that a test sees the thread's own state (its
// floating-point mode) and holds what it pushed as long as it likes.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace vwgsttest {

// The plug-in loaded by path, once: a sanitized build cannot be scanned.
void loadPlugin();

// The caps of `info` at 25 frames a second.
GstCaps* capsAt25(const GstVideoInfo& info);

class Harness {
  public:
    // `properties` as gst-launch writes them after the element's name.
    Harness(const GstVideoInfo& info, const char* properties);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // What came out for `buffer` (pushed with the reference given up), or
    // null if the element dropped it.
    GstBuffer* push(GstBuffer* buffer);
    void pushEvent(GstEvent* event);
    GstElement* element() const { return h_->element; }
    // Warnings the element posted so far, taken off its bus.
    int warnings();

  private:
    GstHarness* h_;
    GstBus* bus_;
};

}  // namespace vwgsttest
