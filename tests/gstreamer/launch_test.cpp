// veilwashfade in the real gst-launch-1.0 and gst-inspect-1.0, found through
// GST_PLUGIN_PATH as a user's build tree is: a clip of raw frames, each
// different, and every frame out must be the module's at its stream time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/module_frames.h"
#include "support/process.h"

using vwtest::Image;

namespace {

constexpr int kFrames = 64;  // 2.56 s at 25 fps: past the end of every fade below
// Both sizes of a frame are known to the parser only through its width and height arguments, so
// this value goes into the command line as well as into the images.
constexpr std::int32_t kHeight = 24;
constexpr std::uint64_t kFrameNs = 40000000;

// Each test's own registry, scanned afresh, beside no other run's.
void useBuildTree(const std::string& work) {
    // An ASSERT here returns from this function only, not from its caller. The variables stay set
    // in the test process, so each test sets them again before it starts a program.
    ASSERT_EQ(setenv("GST_PLUGIN_PATH", VEILWASH_GST_PLUGIN_DIR, 1), 0);
    ASSERT_EQ(setenv("GST_REGISTRY", (work + "/registry.bin").c_str(), 1), 0);
}

// A file that cannot be opened reads as an empty string, which the caller's size check then
// reports.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The numbers repeat by hand what the property strings say, and the two must be changed together.
// Where no properties are given, they are the element's own defaults, so that case pins those
// defaults too.
struct LaunchCase {
    const char* name;
    const char* format;  // as rawvideoparse names it
    std::int32_t width;
    std::vector<std::string> properties;
    // What they read as: times in nanoseconds.
    bool fadeIn, alpha;
    std::uint64_t duration, start;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

// Formats here must have four bytes a pixel, as the test's frame size assumes. Times such as
// 410000007 fall between frames: frame 10 at 400000000 is still before the start, frame 11 at
// 440000000 is 29999993 ns into the fade.
const LaunchCase kCases[] = {
    {"Defaults", "rgba", 32, {}, true, false, 1000000000, 0},
    {"RgbaFadeInOffTheFrameGrid",
     "rgba",
     37,
     {"duration=1234567891", "start=410000007"},
     true,
     false,
     1234567891,
     410000007},
    {"BgraAlphaFadeOut",
     "bgra",
     64,
     {"fade-in=false", "alpha=true", "duration=987654321", "start=123456789"},
     false,
     true,
     987654321,
     123456789},
    {"BgraFadeOutLater",
     "bgra",
     30,
     {"fade-in=false", "start=2000000001"},
     false,
     false,
     1000000000,
     2000000001},
};

class Launch : public testing::TestWithParam<LaunchCase> {
  protected:
    // The old directory goes first, so that output left by an earlier run cannot be compared in
    // place of this one's. It must exist again before the registry is placed in it.
    void SetUp() override {
        work_ = VEILWASH_GST_WORK "/" + std::string(GetParam().name);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        useBuildTree(work_);
    }
    std::string work_;
};

TEST_P(Launch, EveryFrameIsTheModulesAtItsStreamTime) {
    const LaunchCase& c = GetParam();
    std::vector<Image> images;
    {
        // The inner scope closes the stream, so the whole clip is on disk before the pipeline
        // opens it.
        std::ofstream clip(work_ + "/in.raw", std::ios::binary);
        for (int k = 0; k < kFrames; ++k) {
            images.push_back(Image::packed(c.width, kHeight));
            // The seed changes with k, so a frame that is dropped, repeated or out of order does
            // not match its neighbour's pattern.
            images.back().fillPattern(static_cast<std::uint32_t>(k + 7));
            const std::vector<std::uint8_t> rows = images.back().packedRows();
            clip.write(reinterpret_cast<const char*>(rows.data()),
                       static_cast<std::streamsize>(rows.size()));
        }
    }
    std::vector<std::string> args = {"-q",
                                     "filesrc",
                                     "location=" + work_ + "/in.raw",
                                     "!",
                                     "rawvideoparse",
                                     std::string("format=") + c.format,
                                     "width=" + std::to_string(c.width),
                                     "height=" + std::to_string(kHeight),
                                     "framerate=25/1",
                                     "!",
                                     "veilwashfade"};
    // Properties belong to the element named just before them, so they go in ahead of the next
    // "!".
    args.insert(args.end(), c.properties.begin(), c.properties.end());
    args.insert(args.end(), {"!", "filesink", "location=" + work_ + "/out.raw"});
    const vwtest::Outcome o = vwtest::runProgram(VEILWASH_GST_LAUNCH, args, "", work_ + "/run");
    ASSERT_EQ(o.status, 0) << o.out << o.err;

    const std::string frames = slurp(work_ + "/out.raw");
    const std::size_t frameBytes = static_cast<std::size_t>(c.width) * kHeight * 4;
    // This has to stop the test on a short file, because the loop below forms pointers into the
    // string for all 64 frames. At width 37 a frame is 37 * 24 * 4 = 3552 bytes.
    ASSERT_EQ(frames.size(), frameBytes * kFrames);
    const vwtest::ModuleParams fade{static_cast<double>(c.duration), c.fadeIn, c.alpha};
    for (int k = 0; k < kFrames; ++k) {
        // rawvideoparse: frame k at k / 25 s, in a segment from 0.
        const std::uint64_t stream = k * kFrameNs;
        // Time spent in the fade, held between 0 and the duration. The comparison comes first
        // because the unsigned subtraction would wrap before the start. With start 410000007 and
        // duration 1234567891, frame 41 gives 1229999993 and frame 42 would give 1269999993, so it
        // is cut to 1234567891.
        const std::uint64_t held = stream <= c.start ? 0 : std::min(stream - c.start, c.duration);
        const auto* first = reinterpret_cast<const std::uint8_t*>(frames.data()) + k * frameBytes;
        EXPECT_EQ(vwtest::firstDifference(
                      std::vector<std::uint8_t>(first, first + frameBytes),
                      vwtest::moduleFrame(images[k], fade, static_cast<double>(held)), c.width),
                  "")
            << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(GstLaunch, Launch, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LaunchCase>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(param.param.name);
                         });

// The block of gst-inspect-1.0's text that describes `property`.
std::string propertyBlock(const std::string& text, const std::string& property) {
    // The newline, the indent and the trailing space keep the search from matching the word inside
    // another property's text or as the beginning of a longer name.
    const std::string head = "\n  " + property + " ";
    const std::size_t from = text.find(head);
    if (from == std::string::npos) return {};
    // Searching starts after the heading, and each deeper-indented line is stepped over by one
    // character so that the same match is not found again. Reading text[to + 3] is valid even when
    // the match ends the string, where it yields a null character.
    std::size_t to = from + head.size();
    // The next line indented by two spaces only starts the next property.
    while ((to = text.find("\n  ", to)) != std::string::npos && text[to + 3] == ' ') ++to;
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(GstInspect, ShowsThePropertiesWithTheirDefaultsAndRanges) {
    const std::string work = VEILWASH_GST_WORK "/inspect";
    std::filesystem::create_directories(work);
    useBuildTree(work);
    const vwtest::Outcome o =
        vwtest::runProgram(VEILWASH_GST_INSPECT, {"veilwashfade"}, "", work + "/run");
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("format: { (string)RGBA, (string)BGRA, (string)RGBx, (string)BGRx, "
                         "(string)I420, (string)NV12, (string)YUY2, (string)UYVY, (string)AYUV, "
                         "(string)A420 }"),
              std::string::npos)
        << o.out;
    const struct {
        const char* name;
        const char* values;
        // Checked in both directions: the word must be absent from the block when this is false.
        bool controllable;
    } properties[] = {
        {"fade-in", "Boolean. Default: true", true},
        {"alpha", "Boolean. Default: false", true},
        {"duration", "Unsigned Integer64. Range: 0 - 18446744073709551615 Default: 1000000000",
         true},
        {"start", "Unsigned Integer64. Range: 0 - 18446744073709551615 Default: 0", true},
        {"anchor", "Enum \"VeilwashFadeAnchor\" Default: 0, \"start\"", true},
        // As videoconvert has it.
        {"n-threads", "Unsigned Integer. Range: 0 - 4294967295 Default: 1", false},
    };
    for (const auto& p : properties) {
        const std::string block = propertyBlock(o.out, p.name);
        // A missing property stops the test here with the full output, before its empty block
        // could fail the checks below less clearly.
        ASSERT_FALSE(block.empty()) << p.name << " is missing:\n" << o.out;
        EXPECT_NE(block.find(p.values), std::string::npos) << block;
        EXPECT_EQ(block.find("controllable") != std::string::npos, p.controllable) << block;
        EXPECT_NE(block.find("changeable in NULL, READY, PAUSED or PLAYING state"),
                  std::string::npos)
            << block;
    }
}

}  // namespace
