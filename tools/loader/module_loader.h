// Loads the veilwash module at run time by path and resolves its eleven
// entry points by name, as any host would. Shared by the tests and the tools.
#pragma once

#include <array>
#include <string>

#include "veilwash.h"

namespace vwhost {

struct Api {
    mfilter_beginReadFrame_fn beginReadFrame;
    mfilter_close_fn close;
    mfilter_endReadFrame_fn endReadFrame;
    mfilter_getInputCount_fn getInputCount;
    mfilter_getLastError_fn getLastError;
    mfilter_initInfoStore_fn initInfoStore;
    mfilter_nextFrame_fn nextFrame;
    mfilter_open_fn open;
    mfilter_releaseInfoStore_fn releaseInfoStore;
    mfilter_setInputImage_fn setInputImage;
    mfilter_setParam_fn setParam;
};

// The names in ordinal order.
extern const std::array<const char*, 11> kEntryPointNames;

// Returns the platform's handle of the module (HMODULE or dlopen handle),
// or null with `error` set to one line: "cannot load module PATH: reason"
// or "module PATH lacks the entry point NAME", with `shownAs` (if not
// empty) in place of PATH.
void* loadModule(const std::string& path, Api& out, std::string& error,
                 const std::string& shownAs = std::string());
void unloadModule(void* handle);

// The folder of the running executable (UTF-8), without a trailing
// separator; empty if the system does not tell it.
std::string executableDir();

}  // namespace vwhost
