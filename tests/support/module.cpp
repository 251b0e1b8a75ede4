/*
 * Chooses the path of the module under test and loads it once, on first use, for both api() and
 * moduleHandle().
 */
#include "support/module.h"

#include <cstdio>
#include <cstdlib>

namespace vwtest {

std::string modulePath() {
    if (const char* env = std::getenv("VEILWASH_MODULE")) {
        return env;
    }
    return VEILWASH_TEST_MODULE;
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
    // Built on the first call, so tests that never ask for the module do not load it.
    static const Loaded instance;
    return instance;
}

}  // namespace

const Api& api() { return loaded().api; }
void* moduleHandle() { return loaded().handle; }

}  // namespace vwtest
