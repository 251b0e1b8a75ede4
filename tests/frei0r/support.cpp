/*
 * Loads the plug-in by path and gives the tests a table of its functions. The first call of
 * plugin() runs load(), which opens the library and has resolve() fill each pointer by symbol
 * name; later calls return the same table. A failed load or a missing symbol prints a message and
 * aborts.
 */
#include "support.h"

#include <dlfcn.h>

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
    // Not closed anywhere, so the pointers stay valid until the program ends.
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

}  // namespace

const Plugin& plugin() {
    static const Plugin p = load();
    return p;
}

std::string pluginFolder() {
    const std::string path = VEILWASH_FREI0R_PLUGIN;
    // A path without a slash comes back whole, as rfind then gives npos.
    return path.substr(0, path.rfind('/'));
}

}  // namespace vwfrei0r
