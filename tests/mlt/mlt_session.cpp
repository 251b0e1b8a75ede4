#include "mlt_session.h"

#include <gtest/gtest.h>

// MLT 7.12 keeps what its repository registers past mlt_factory_close:
// that is MLT's, not the service's. Only the slow unwinder sees through
// libmlt, built without frame pointers, to where it was registered. The
// sanitizer runtime finds the hooks only among the program's exports.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:mlt_repository_init\n";
}
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace vwtest {
namespace {

mlt_profile profile = nullptr;

class MltSession : public testing::Environment {
  public:
    void SetUp() override {
        // MLT's modules and ours, in the one folder MLT reads.
        mlt_factory_init(VEILWASH_MLT_MODULES);
        profile = mlt_profile_init(nullptr);
        profile->frame_rate_num = 25;
        profile->frame_rate_den = 1;
    }
    void TearDown() override {
        mlt_profile_close(profile);
        profile = nullptr;
        mlt_factory_close();
    }
};

[[maybe_unused]] testing::Environment* const session =
    testing::AddGlobalTestEnvironment(new MltSession);

}  // namespace

mlt_profile mltProfile() { return profile; }

}  // namespace vwtest
