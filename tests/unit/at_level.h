// Suites run once for each kernel level of the table, and skipped, with the
// reason, on a processor that does not run that level.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/kernels/levels.h"

namespace veilwash {

// Test names and messages give the level's name, not its byte.
inline void PrintTo(Simd simd, std::ostream* os) { *os << levelOf(simd).name; }

}  // namespace veilwash

namespace vwtest {

inline std::vector<veilwash::Simd> everyLevel() {
    std::vector<veilwash::Simd> out;
    for (const veilwash::Level& level : veilwash::kLevels) out.push_back(level.id);
    return out;
}

class AtLevel : public ::testing::TestWithParam<veilwash::Simd> {
  protected:
    void SetUp() override {
        if (!level().runs()) {
            GTEST_SKIP() << "this processor does not run the " << level().name << " kernels"
                         << (GetParam() == veilwash::Simd::Avx512
                                 ? " (they need AVX-512 F, BW, VL and VBMI, and a system that "
                                   "saves the opmask and ZMM state)"
                                 : "");
        }
    }
    const veilwash::Level& level() const { return veilwash::levelOf(GetParam()); }
};

inline std::string levelParamName(const ::testing::TestParamInfo<veilwash::Simd>& info) {
    return veilwash::levelOf(info.param).name;
}

}  // namespace vwtest

#define VEILWASH_AT_EVERY_LEVEL(Suite)                                               \
  INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::testing::ValuesIn(vwtest::everyLevel()), \
                           vwtest::levelParamName)
