#include "module_loader.h"

#include <array>
#include <cstddef>
#include <tuple>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace vwhost {

namespace {

template <typename Fn>
struct EntryPoint {
    const char* name;
    Fn Api::*member;
};

template <typename Fn>
constexpr EntryPoint<Fn> entry(const char* name, Fn Api::*member) {
    return {name, member};
}

// Every entry point once, in ordinal order.
constexpr auto kEntryPoints = std::make_tuple(
    entry("mfilter_beginReadFrame", &Api::beginReadFrame),
    entry("mfilter_close", &Api::close),
    entry("mfilter_endReadFrame", &Api::endReadFrame),
    entry("mfilter_getInputCount", &Api::getInputCount),
    entry("mfilter_getLastError", &Api::getLastError),
    entry("mfilter_initInfoStore", &Api::initInfoStore),
    entry("mfilter_nextFrame", &Api::nextFrame),
    entry("mfilter_open", &Api::open),
    entry("mfilter_releaseInfoStore", &Api::releaseInfoStore),
    entry("mfilter_setInputImage", &Api::setInputImage),
    entry("mfilter_setParam", &Api::setParam));


#if defined(_WIN32)
std::string lastSystemError() {
    const DWORD code = GetLastError();
    char text[512] = {0};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    // System messages end in ".\r\n"; the caller wants one line.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' ||
                     text[n - 1] == '.')) {
        text[--n] = '\0';
    }
    std::string out = n > 0 ? std::string(text) : std::string("error");
    return out + " (Windows error " + std::to_string(code) + ")";
}
#endif

void* openLibrary(const std::string& path, std::string& reason) {
#if defined(_WIN32)
    void* handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) {
        reason = lastSystemError();
    }
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        reason = text != nullptr ? text : "error";
        // glibc starts its text with the path, which the caller names already.
        if (reason.compare(0, path.size() + 2, path + ": ") == 0) {
            reason.erase(0, path.size() + 2);
        }
    }
#endif
    return handle;
}

void* symbol(void* handle, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

template <typename Fn>
bool resolve(void* handle, const std::string& module, const char* name, Fn& out,
             std::string& error) {
    void* p = symbol(handle, name);
    if (p == nullptr) {
        error = "module " + module + " lacks the entry point " + name;
        return false;
    }
    out = reinterpret_cast<Fn>(p);
    return true;
}

}  // namespace

const std::array<const char*, 11> kEntryPointNames = std::apply(
    [](auto... e) { return std::array<const char*, sizeof...(e)>{e.name...}; }, kEntryPoints);

void* loadModule(const std::string& path, Api& out, std::string& error,
                 const std::string& shownAs) {
    std::string reason;
    void* handle = openLibrary(path, reason);
    const std::string& name = shownAs.empty() ? path : shownAs;
    if (handle == nullptr) {
        error = "cannot load module " + name + ": " + reason;
        return nullptr;
    }
    const bool ok = std::apply(
        [&](auto... e) { return (resolve(handle, name, e.name, out.*e.member, error) && ...); },
        kEntryPoints);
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

std::string executableDir() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n < MAX_PATH ? n : 0);
    const std::size_t cut = p.find_last_of("\\/");
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    std::string p(path, n > 0 && static_cast<std::size_t>(n) < sizeof path ? static_cast<std::size_t>(n) : 0);
    const std::size_t cut = p.find_last_of('/');
#endif
    if (cut == std::string::npos) {
        return ".";
    }
    return cut == 0 ? p.substr(0, 1) : p.substr(0, cut);
}

}  // namespace vwhost
