#include "support/module.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace vwtest {

const char* const kEntryPointNames[11] = {
    "mfilter_beginReadFrame", "mfilter_close",           "mfilter_endReadFrame",
    "mfilter_getInputCount",  "mfilter_getLastError",    "mfilter_initInfoStore",
    "mfilter_nextFrame",      "mfilter_open",            "mfilter_releaseInfoStore",
    "mfilter_setInputImage",  "mfilter_setParam",
};

std::string modulePath() {
    if (const char* env = std::getenv("VEILWASH_MODULE")) {
        return env;
    }
    return VEILWASH_TEST_MODULE;
}

namespace {

void* symbol(void* handle, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

template <typename Fn>
bool resolve(void* handle, const char* name, Fn& out, std::string& error) {
    void* p = symbol(handle, name);
    if (p == nullptr) {
        error = std::string("entry point missing: ") + name;
        return false;
    }
    out = reinterpret_cast<Fn>(p);
    return true;
}

}  // namespace

void* loadModule(const std::string& path, Api& out, std::string& error) {
#if defined(_WIN32)
    void* handle = LoadLibraryA(path.c_str());
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle == nullptr) {
        error = "cannot load " + path;
        return nullptr;
    }
    const bool ok = resolve(handle, "mfilter_beginReadFrame", out.beginReadFrame, error) &&
                    resolve(handle, "mfilter_close", out.close, error) &&
                    resolve(handle, "mfilter_endReadFrame", out.endReadFrame, error) &&
                    resolve(handle, "mfilter_getInputCount", out.getInputCount, error) &&
                    resolve(handle, "mfilter_getLastError", out.getLastError, error) &&
                    resolve(handle, "mfilter_initInfoStore", out.initInfoStore, error) &&
                    resolve(handle, "mfilter_nextFrame", out.nextFrame, error) &&
                    resolve(handle, "mfilter_open", out.open, error) &&
                    resolve(handle, "mfilter_releaseInfoStore", out.releaseInfoStore, error) &&
                    resolve(handle, "mfilter_setInputImage", out.setInputImage, error) &&
                    resolve(handle, "mfilter_setParam", out.setParam, error);
    if (!ok) {
        unloadModule(handle);
        return nullptr;
    }
    return handle;
}

void unloadModule(void* handle) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

namespace {

struct Loaded {
    Api api{};
    void* handle = nullptr;
    Loaded() {
        std::string error;
        handle = loadModule(modulePath(), api, error);
        if (handle == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
};

const Loaded& loaded() {
    static const Loaded instance;
    return instance;
}

}  // namespace

const Api& api() { return loaded().api; }
void* moduleHandle() { return loaded().handle; }

}  // namespace vwtest
