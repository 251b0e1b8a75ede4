// Loads the real module at run time and resolves its entry points by name,
// as any host would, so that the export table itself is under test.
#pragma once

#include <string>

#include "veilwash.h"

namespace vwtest {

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
extern const char* const kEntryPointNames[11];

// Where the module under test lies: VEILWASH_MODULE if set, else the one
// built with the tests.
std::string modulePath();

// The module loaded once for the whole test program; aborts the test
// program with a message if it cannot be loaded or lacks an entry point.
const Api& api();

// The platform's handle of the loaded module (HMODULE or dlopen handle).
void* moduleHandle();

// Loads and unloads a module explicitly; returns false with `error` set
// when it cannot be loaded or an entry point is missing.
void* loadModule(const std::string& path, Api& out, std::string& error);
void unloadModule(void* handle);

}  // namespace vwtest
