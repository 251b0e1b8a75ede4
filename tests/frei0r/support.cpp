#include "support.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vwfrei0r {
namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (fn == nullptr) {
        std::fprintf(stderr, "%s lacks %s\n", VEILWASH_FREI0R_PLUGIN, name);
        std::abort();
    }
}

Plugin load() {
    void* handle = dlopen(VEILWASH_FREI0R_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", VEILWASH_FREI0R_PLUGIN, dlerror());
        std::abort();
    }
    Plugin p{};
    resolve(handle, "f0r_init", p.init);
    resolve(handle, "f0r_deinit", p.deinit);
    resolve(handle, "f0r_get_plugin_info", p.pluginInfo);
    resolve(handle, "f0r_get_param_info", p.paramInfo);
    resolve(handle, "f0r_construct", p.construct);
    resolve(handle, "f0r_destruct", p.destruct);
    resolve(handle, "f0r_set_param_value", p.setParam);
    resolve(handle, "f0r_get_param_value", p.getParam);
    resolve(handle, "f0r_update", p.update);
    resolve(handle, "f0r_update2", p.update2);
    return p;
}

// Exact in the module's reader: 17 digits name every double.
std::string durationText(double d) {
    if (std::isinf(d)) return d > 0 ? "1e999" : "-1e999";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

}  // namespace

const Plugin& plugin() {
    static const Plugin p = load();
    return p;
}

std::string pluginFolder() {
    const std::string path = VEILWASH_FREI0R_PLUGIN;
    return path.substr(0, path.rfind('/'));
}

std::vector<std::uint8_t> moduleFrame(const vwtest::Image& image, const vwtest::Fade& fade,
                                      double time) {
    vwtest::Filter filter;
    filter.setSize(image.width(), image.height());
    filter.set("fadein", fade.fadein ? "true" : "false");
    filter.set("alphafade", fade.alphafade ? "true" : "false");
    filter.set("duration", durationText(fade.duration).c_str());
    if (filter.bind(image) != 0) return {};
    const vwtest::Frame frame = filter.render(time);
    if (frame.status != 0) return {};
    return vwtest::frameBytes(frame, image.height());
}

std::string firstDifference(const std::vector<std::uint8_t>& frame,
                            const std::vector<std::uint8_t>& expected, std::int32_t width) {
    if (frame.size() != expected.size()) {
        return std::to_string(frame.size()) + " bytes, not " + std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != expected[i]) {
            const std::size_t row = i / (static_cast<std::size_t>(width) * 4);
            return "byte " + std::to_string(i) + " (row " + std::to_string(row) + ") is " +
                   std::to_string(frame[i]) + ", not " + std::to_string(expected[i]);
        }
    }
    return {};
}

}  // namespace vwfrei0r
