// The frei0r filter: the host's frame times shifted by `start` and held
// within the fade, then the fade core straight from the host's input frame
// into its output frame. No exception leaves a frei0r call.

// The header declares the functions without C linkage; declared visible
// here, they are the plug-in's only exports.
#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop

#include <cstdint>
#include <string>

#include "core/fade_image.h"
#include "core/fade_math.h"
#include "core/fp_guard.h"
#include "core/kernels/cpu.h"
#include "core/kernels/plan.h"
#include "core/text_numbers.h"
#include "veilwash.h"

namespace {

using veilwash::Simd;

enum Param { kFadeIn, kAlphaFade, kDuration, kStart, kParamCount };

const f0r_param_info_t kParams[kParamCount] = {
    {"fadein", F0R_PARAM_BOOL,
     "Fade in (from black, or from clear with alphafade); off fades out. Default on"},
    {"alphafade", F0R_PARAM_BOOL,
     "Scale only the alpha byte instead of the three colour bytes. Default off"},
    {"duration", F0R_PARAM_STRING,
     "Length of the fade in the unit of the host's times (ms in FFmpeg, s elsewhere); "
     "0 or less cuts straight to the end. Default 1"},
    {"start", F0R_PARAM_STRING, "When the fade begins, in the same unit. Default 0"},
};

struct Instance {
    std::int32_t width;
    std::int32_t height;
    Simd simd;
    bool fadein = true;
    bool alphafade = false;
    // The texts as set, for f0r_get_param_value, and what they read as.
    std::string durationText = "1";
    std::string startText = "0";
    double duration = 1.0;
    double start = 0.0;
};

// frei0r's rule for a bool: true from one half up.
bool readBool(double value) { return value >= 0.5; }

// Reads only the instance, so that a host may render slices of several
// frames on one instance from several threads at once.
void render(const Instance& vw, double time, const std::uint32_t* in, std::uint32_t* out) {
    if (in == nullptr || out == nullptr) {
        return;
    }
    const veilwash::FadePlan plan = veilwash::makePlan(
        veilwash::heldFadeFactor(time, vw.start, vw.duration, vw.fadein), vw.alphafade, vw.simd);
    const std::ptrdiff_t stride = std::ptrdiff_t{vw.width} * 4;
    veilwash::fadeImage(plan, reinterpret_cast<const std::uint8_t*>(in), stride,
                        reinterpret_cast<std::uint8_t*>(out), stride, vw.width, vw.height);
}

void setText(std::string& text, double& value, const char* given) {
    if (given == nullptr) {
        return;
    }
    try {
        text = given;
    } catch (...) {
        return;  // out of memory: the old setting stays, text and value alike
    }
    value = veilwash::readDuration(given);
}

}  // namespace

extern "C" {

// Returning 0 would make GStreamer drop the plug-in.
int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = "veilwash";
    info->author = "veilwash";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    // Byte 3 is alpha; PACKED32 would let FFmpeg hand over argb frames.
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = VEILWASH_VERSION_MAJOR;
    info->minor_version = VEILWASH_VERSION_MINOR;
    info->num_params = kParamCount;
    // Hosts that list plug-ins by name (GStreamer's wrapper in Pitivi) show
    // this beside the native element's entry.
    info->explanation =
        "The veilwash frei0r plug-in: fades the picture in or out, from black or through its "
        "alpha, exactly as the veilwash module does";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    if (index >= 0 && index < kParamCount) {
        *info = kParams[index];
    }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    const std::uint64_t w = width, h = height;
    // The module's largest frame, refused here at once rather than at each frame.
    if (w * h >= VEILWASH_MAX_PIXELS || w * 4 > VEILWASH_MAX_ROW_BYTES || h > INT32_MAX) {
        return nullptr;
    }
    try {
        Instance* vw = new Instance;
        vw->width = static_cast<std::int32_t>(w);
        vw->height = static_cast<std::int32_t>(h);
        vw->simd = veilwash::detectSimd();
        return vw;
    } catch (...) {
        return nullptr;
    }
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) {
        return;
    }
    // The texts are read, and the fade computed, in the default mode.
    const veilwash::DefaultFloatingPoint mode;
    Instance& vw = *static_cast<Instance*>(instance);
    switch (index) {
    case kFadeIn:
        vw.fadein = readBool(*static_cast<const f0r_param_bool*>(param));
        break;
    case kAlphaFade:
        vw.alphafade = readBool(*static_cast<const f0r_param_bool*>(param));
        break;
    case kDuration:
        setText(vw.durationText, vw.duration, *static_cast<const f0r_param_string*>(param));
        break;
    case kStart:
        setText(vw.startText, vw.start, *static_cast<const f0r_param_string*>(param));
        break;
    default:
        break;
    }
}

// A string stays the plug-in's; it lives until that parameter is set again.
void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) {
        return;
    }
    Instance& vw = *static_cast<Instance*>(instance);
    switch (index) {
    case kFadeIn:
        *static_cast<f0r_param_bool*>(param) = vw.fadein ? 1.0 : 0.0;
        break;
    case kAlphaFade:
        *static_cast<f0r_param_bool*>(param) = vw.alphafade ? 1.0 : 0.0;
        break;
    case kDuration:
        *static_cast<f0r_param_string*>(param) = &vw.durationText[0];
        break;
    case kStart:
        *static_cast<f0r_param_string*>(param) = &vw.startText[0];
        break;
    default:
        break;
    }
}

void f0r_update(f0r_instance_t instance, double time, const std::uint32_t* inframe,
                std::uint32_t* outframe) {
    if (instance != nullptr) {
        const veilwash::DefaultFloatingPoint mode;
        render(*static_cast<const Instance*>(instance), time, inframe, outframe);
    }
}

// GStreamer calls this one.
void f0r_update2(f0r_instance_t instance, double time, const std::uint32_t* inframe1,
                 const std::uint32_t*, const std::uint32_t*, std::uint32_t* outframe) {
    f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
