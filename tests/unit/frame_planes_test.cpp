// Which planes share a byte: the element drops a frame whose rows do, so
// that no two slices write one byte. Offsets into one buffer, strides of
// either sign.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/frame_planes.h"

namespace {

using veilwash::FramePlanes;

struct Plane {
    std::ptrdiff_t offset;  // of row 0
    std::ptrdiff_t stride;
    std::int32_t rowBytes, rows;
};

struct ApartCase {
    const char* name;
    std::vector<Plane> planes;
    bool apart;
};
// gtest would otherwise print the case's bytes, padding included.
void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }

const ApartCase kCases[] = {
    {"OnePlanePadded", {{0, 80, 64, 16}}, true},
    {"OnePlaneRowsOverlap", {{0, 63, 64, 16}}, false},
    {"OneRowAnyStride", {{0, 0, 64, 1}}, true},
    {"PlanesEndToEnd", {{0, 64, 64, 16}, {1024, 32, 32, 8}, {1280, 32, 32, 8}}, true},
    {"LastByteShared", {{0, 64, 64, 16}, {1023, 32, 32, 8}}, false},
    {"UpwardPlaneRunsIntoTheOneBefore", {{960, -64, 64, 16}, {1024, -32, 32, 8}}, false},
    {"UpwardPlanesEndToEnd", {{960, -64, 64, 16}, {1248, -32, 32, 8}}, true},
    {"RowsInterleaved", {{0, 128, 64, 16}, {64, 256, 32, 8}, {96, 256, 32, 8}}, true},
    {"RowsInterleavedUpward", {{1920, -128, 64, 16}, {64 + 7 * 256, -256, 32, 8}}, true},
    {"InterleavedRowOneByteIn", {{0, 128, 64, 16}, {63, 256, 32, 8}}, false},
    {"InterleavedLastRowsMeet", {{0, 128, 64, 16}, {1984 - 7 * 256, 256, 32, 8}}, true},
    {"EmptyPlaneOverAnother", {{0, 64, 64, 16}, {0, 64, 0, 16}}, true},
};

class RowsApart : public testing::TestWithParam<ApartCase> {};

TEST_P(RowsApart, NoByteInTwoRows) {
    const ApartCase& c = GetParam();
    std::vector<std::uint8_t> buffer(4096);
    FramePlanes frame;
    for (const Plane& p : c.planes) {
        frame.add({buffer.data() + p.offset, p.stride, p.rowBytes, p.rows, veilwash::kLumaPlane});
    }
    EXPECT_EQ(veilwash::rowsApart(frame), c.apart);
}

INSTANTIATE_TEST_SUITE_P(FramePlanes, RowsApart, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ApartCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
