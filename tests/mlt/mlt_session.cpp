/*
 * Registers a gtest environment during static initialisation, so MLT is opened before the first
 * test and closed after the last.
 */
#include "mlt_session.h"

#include <gtest/gtest.h>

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

// gtest takes ownership and deletes the environment.
[[maybe_unused]] testing::Environment* const session =
    testing::AddGlobalTestEnvironment(new MltSession);

}  // namespace

// Null until SetUp has run, so call it from within tests.
mlt_profile mltProfile() { return profile; }

}  // namespace vwtest
