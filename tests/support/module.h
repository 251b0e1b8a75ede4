// The module under test, loaded at run time and resolved by name as any host
// would (tools/loader), so that the export table itself is under test.
#pragma once

#include <string>

#include "module_loader.h"

namespace vwtest {

using vwhost::Api;
using vwhost::kEntryPointNames;
using vwhost::loadModule;
using vwhost::unloadModule;

// Where the module under test lies: VEILWASH_MODULE if set, else the one
// built with the tests.
std::string modulePath();

// The module loaded once for the whole test program; aborts the test
// program with a message if it cannot be loaded or lacks an entry point.
const Api& api();

// The platform's handle of the loaded module (HMODULE or dlopen handle).
void* moduleHandle();

}  // namespace vwtest
