// Many instances over the life of one host: each is a fresh record, and
// releasing them gives everything back (the leak checkers watch this test).
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "support/fixtures.h"

using namespace vwtest;

namespace {

TEST(Instances, HundredThousandCreatedAndReleased) {
    constexpr int kBatches = 100, kPerBatch = 1000;
    static const std::uint8_t kPixel[4] = {90, 100, 255, 7};
    InfoStore* live[kPerBatch];
    for (int b = 0; b < kBatches; ++b) {
        std::set<InfoStore*> distinct;
        for (InfoStore*& s : live) {
            s = nullptr;
            ASSERT_EQ(api().initInfoStore(&s), 0);
            ASSERT_NE(s, nullptr);
            ASSERT_STREQ(api().getLastError(s), "");
            distinct.insert(s);
        }
        ASSERT_EQ(distinct.size(), static_cast<std::size_t>(kPerBatch)) << "batch " << b;
        // One instance of each batch renders, with a frame buffer to free.
        InfoStore* s = live[b % kPerBatch];
        api().setParam(s, "width", "1");
        api().setParam(s, "height", "1");
        api().setParam(s, "duration", "10");
        ASSERT_EQ(api().setInputImage(s, 0, 0.0, 1, 1, kPixel, 4), 0);
        unsigned char* frame = nullptr;
        std::int32_t stride = 0;
        ASSERT_EQ(api().beginReadFrame(s, 7.0, &frame, &stride), 0);
        const std::uint8_t expected[4] = {62, 70, 178, 7};
        ASSERT_EQ(std::memcmp(frame, expected, 4), 0);
        for (InfoStore* r : live) ASSERT_EQ(api().releaseInfoStore(r), 0);
    }
}

}  // namespace
