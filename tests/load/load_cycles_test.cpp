// Loading and unloading the module many times, with instances in between.
// A program of its own: the module must not be held by anything else, so
// that each last unload can be seen to really unmap it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/messages.h"
#include "support/module.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

using namespace vwtest;

namespace {

bool mapped() {
#if defined(_WIN32)
    return GetModuleHandleA("veilwash.dll") != nullptr;
#else
    void* handle = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
#endif
}

// A few instances through their whole life; false if any result is off.
bool useInstances(const Api& vw, int cycle) {
    static const std::uint8_t kImage[2 * 4] = {200, 100, 50, 255, 10, 20, 30, 40};
    InfoStore* a = nullptr;
    InfoStore* b = nullptr;
    if (vw.initInfoStore(&a) != 0 || vw.initInfoStore(&b) != 0 || a == nullptr || b == nullptr)
        return false;
    vw.setParam(a, "width", "2");
    vw.setParam(a, "height", "1");
    vw.setParam(a, "duration", "2.0");
    unsigned char* frame = nullptr;
    std::int32_t stride = 0;
    const bool ok = vw.setInputImage(a, 0, 0.0, 2, 1, kImage, 8) == 0 &&
                    vw.beginReadFrame(a, 0.5, &frame, &stride) == 0 && stride == 8 &&
                    frame[0] == 50 && frame[1] == 25 && frame[3] == 255 && frame[4] == 2 &&
                    vw.beginReadFrame(b, 0.5, &frame, &stride) == -1 &&
                    std::strcmp(vw.getLastError(b), messages::kNotBound) == 0;
    if (cycle % 2 == 0) vw.close(a);
    vw.releaseInfoStore(a);
    vw.releaseInfoStore(b);
    return ok;
}

TEST(LoadCycles, ThousandLoadsEachReallyUnloaded) {
    ASSERT_FALSE(mapped()) << "something else holds the module";
    for (int cycle = 0; cycle < 1000; ++cycle) {
        Api vw{};
        std::string error;
        void* handle = loadModule(modulePath(), vw, error);
        ASSERT_NE(handle, nullptr) << error << " (cycle " << cycle << ")";
        ASSERT_TRUE(mapped());
        // Now and then a second reference: the first unload must keep it.
        void* again = nullptr;
        if (cycle % 10 == 0) {
            Api same{};
            again = loadModule(modulePath(), same, error);
            ASSERT_NE(again, nullptr) << error;
        }
        ASSERT_TRUE(useInstances(vw, cycle)) << "cycle " << cycle;
        unloadModule(handle);
        if (again != nullptr) {
            ASSERT_TRUE(mapped()) << "unmapped while still referenced, cycle " << cycle;
            unloadModule(again);
        }
        ASSERT_FALSE(mapped()) << "still mapped after the last unload, cycle " << cycle;
    }
}

}  // namespace
