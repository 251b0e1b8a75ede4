/*
 * Opens a shared library by path and fills an Api with the addresses of its functions. One table
 * pairs each exported name with the Api member that receives it; loadModule() walks it to resolve
 * them and kEntryPointNames is drawn from it, so the two cannot drift apart. When a lookup fails
 * the library is unloaded again, so only a returned handle is the caller's to pass to
 * unloadModule(). executableDir() stands apart and asks the system where the program lies.
 */
#include "module_loader.h"

#include <array>
#include <cstddef>
#include <tuple>

#if defined(_WIN32)
#  include <windows.h>

#  include "windows_text.h"
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace vwhost {

namespace {

// The function type is a template parameter, so entries differ in type and the table has to be a
// tuple, not an array.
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
    entry("mfilter_beginReadFrame", &Api::beginReadFrame), entry("mfilter_close", &Api::close),
    entry("mfilter_endReadFrame", &Api::endReadFrame),
    entry("mfilter_getInputCount", &Api::getInputCount),
    entry("mfilter_getLastError", &Api::getLastError),
    entry("mfilter_initInfoStore", &Api::initInfoStore),
    entry("mfilter_nextFrame", &Api::nextFrame), entry("mfilter_open", &Api::open),
    entry("mfilter_releaseInfoStore", &Api::releaseInfoStore),
    entry("mfilter_setInputImage", &Api::setInputImage), entry("mfilter_setParam", &Api::setParam));

#if defined(_WIN32)
// The machine a PE file is built for, from its header; empty if unknown.
std::string machineOf(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    unsigned char head[4096] = {0};
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    // Byte 60 of the 64-byte DOS header holds the offset of the PE signature, so a shorter read,
    // or a failed one that left got at 0, ends here.
    if (got < 64 || head[0] != 'M' || head[1] != 'Z') {
        return std::string();
    }
    const DWORD pe = head[60] | head[61] << 8 | head[62] << 16 | static_cast<DWORD>(head[63]) << 24;
    // Six bytes are read at pe, four of signature and two of machine: with 4096 bytes in hand, pe
    // may be at most 4090. got is at least 64 here, so the subtraction does not wrap.
    if (pe > got - 6 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 ||
        head[pe + 3] != 0) {
        return std::string();
    }
    switch (head[pe + 4] | head[pe + 5] << 8) {
    case 0x014c:
        return "32-bit x86";
    case 0x8664:
        return "64-bit x86-64";
    case 0xaa64:
        return "64-bit ARM";
    default:
        return "another machine";
    }
}

std::string lastSystemError(const std::wstring& path) {
    // Read first, since the file calls in machineOf() can overwrite the thread's last error.
    const DWORD code = GetLastError();
    const std::string number = " (Windows error " + std::to_string(code) + ")";
    if (code == ERROR_BAD_EXE_FORMAT) {
        const std::string machine = machineOf(path);
        const std::string own = sizeof(void*) == 4 ? "32-bit x86" : "64-bit x86-64";
        if (machine.empty()) {
            return "not a Windows DLL" + number;
        }
        if (machine != own) {
            return "a DLL for " + machine + ", and this program is " + own + number;
        }
    }
    // Also reached when the machine matches and the file is bad in some other way. systemMessage()
    // appends the error number itself, so `number` is not added.
    std::string out = systemMessage(code);
    // Some texts leave a place for the file's name.
    const std::size_t insert = out.find("%1");
    if (insert != std::string::npos) {
        out.replace(insert, 2, "the module");
    }
    return out;
}
#endif

void* openLibrary(const std::string& path, std::string& reason) {
#if defined(_WIN32)
    std::wstring p = wide(path);
    // A path too long for the plain form, in the form that has no limit.
    if (p.size() >= MAX_PATH && p.compare(0, 4, L"\\\\?\\") != 0) {
        for (wchar_t& c : p) {
            // The prefix turns off the system's path parsing, which would otherwise accept forward
            // slashes.
            if (c == L'/') c = L'\\';
        }
        p = L"\\\\?\\" + p;
    }
    void* handle = LoadLibraryW(p.c_str());
    if (handle == nullptr) {
        reason = lastSystemError(p);
    }
#else
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols from resolving references in libraries loaded afterwards.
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

// The size is part of the type, so a table with other than 11 entries does not compile.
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
    // The fold over && runs in table order and stops at the first missing name, the one told in
    // `error`. Members before it are already set, so after a null return `out` may hold addresses
    // of the unloaded library.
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
    // Any length: a cut path must not turn into the current folder.
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = 0;
    // A return equal to the buffer size means the path was cut, so the buffer doubles from 260
    // until the path fits or the size reaches 66560.
    while ((n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()))) ==
               buffer.size() &&
           buffer.size() < 32768 * 2) {
        buffer.resize(buffer.size() * 2);
    }
    if (n == 0 || n >= buffer.size()) {
        return std::string();
    }
    std::string p = utf8(std::wstring(buffer.data(), n));
    if (p.compare(0, 4, "\\\\?\\") == 0) {
        p.erase(0, 4);
    }
    const std::size_t cut = p.find_last_of("\\/");
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink() returns -1 on failure and cuts a long path without notice, so a full buffer
    // counts as cut. Both cases give an empty string, in which no separator is found.
    std::string p(
        path, n > 0 && static_cast<std::size_t>(n) < sizeof path ? static_cast<std::size_t>(n) : 0);
    const std::size_t cut = p.find_last_of('/');
#endif
    if (cut == std::string::npos) {
        return std::string();
    }
    // For a program directly under the root the separator is itself the folder: /tool gives /, not
    // an empty string.
    return cut == 0 ? p.substr(0, 1) : p.substr(0, cut);
}

}  // namespace vwhost
