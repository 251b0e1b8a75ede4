// A frei0r host's view of veilwash.so; the frames it must give are the
// module's own (support/module_frames.h) at the held time each case states.
#pragma once

extern "C" {
#include <frei0r.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/module_frames.h"
#include "support/reference.h"

namespace vwfrei0r {

// The plug-in loaded once by path, every function resolved by name.
struct Plugin {
    int (*init)();
    void (*deinit)();
    void (*pluginInfo)(f0r_plugin_info_t*);
    void (*paramInfo)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned int, unsigned int);
    void (*destruct)(f0r_instance_t);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*getParam)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*);
    void (*update2)(f0r_instance_t, double, const std::uint32_t*, const std::uint32_t*,
                    const std::uint32_t*, std::uint32_t*);
};
const Plugin& plugin();

// The folder that holds veilwash.so, as FREI0R_PATH names it.
std::string pluginFolder();

using vwtest::firstDifference;
using vwtest::moduleFrame;

}  // namespace vwfrei0r
