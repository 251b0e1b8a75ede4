// The service veilwash inside the real melt: a clip of frames, each
// different, goes through melt once without the filter and once with it, in
// the pipeline's own format; every faded frame must be the reference fade
// (the table-free formula) of the frame melt gave without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/reference.h"
#include "support/yuv_reference.h"

namespace {

// Frames per input file, enough for every case's fade to run its course; the longest, 40 frames
// from position 0, ends inside it.
constexpr int kFrames = 48;
constexpr std::int32_t kWidth = 100;  // 4:2:0 wants even sizes
constexpr std::int32_t kHeight = 64;

// Picks the raw input's pixel format, melt's output format, the size of a frame and the reference
// formula together, so a new value needs its branch in pixelFormat, frameBytes and reference; the
// last treats whatever is neither Rgba nor Yuv422 as planar 4:2:0.
enum class Pipeline { Yuv422, Yuv420p, Rgba };

// A clip trimmed to `in`..`out`, the filter given its own in and out points.
struct Trim {
    int clipIn = -1;  // -1: the whole clip, the filter throughout
    // Inclusive, as in MLT: 5 to 44 gives 40 output frames.
    int clipOut = 0;
    // Counted in output frames, from the trimmed clip's first one: with {5, 44, 4, 35} the filter
    // covers output frames 4 to 35, both included, and the rest must come out unchanged.
    int filterIn = 0;
    int filterOut = 0;
};

struct MeltCase {
    const char* name;
    Pipeline pipeline;
    std::vector<std::string> properties;
    // What they read as, in frames.
    bool fadein;
    bool alphafade;
    double duration;
    double start;
    bool fullRange;
    Trim trim;
    bool endAnchor = false;  // the fade placed from the filter's out point
    // A project file whose producer, trimmed to the clip, carries the
    // filter: the filter's in and out are then the clip's own frames.
    bool project = false;
};

// gtest finds this by its name and argument type, and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const MeltCase& c, std::ostream* os) { *os << c.name; }

const MeltCase kCases[] = {
    {"Yuv422FadeIn",
     Pipeline::Yuv422,
     {"duration=30", "start=6", "threads=1"},
     true,
     false,
     30,
     6,
     false,
     {}},
    // A timecode of 1 s 5 frames and a clock value of 0.2 s at 25 fps.
    {"Yuv422FadeOutInSlices",
     Pipeline::Yuv422,
     {"fadein=0", "duration=00:00:01:05", "start=00:00:00.200", "threads=0"},
     false,
     false,
     30,
     5,
     false,
     {}},
    {"Yuv422FullRange",
     Pipeline::Yuv422,
     {"duration=20", "threads=0"},
     true,
     false,
     20,
     0,
     true,
     {}},
    {"Yuv422TrimmedFromTheFiltersInPoint",
     Pipeline::Yuv422,
     {"duration=24", "start=3", "threads=1"},
     true,
     false,
     24,
     3,
     false,
     {5, 44, 4, 35}},
    {"Yuv422TrimmedInSlices",
     Pipeline::Yuv422,
     {"fadein=0", "duration=24", "start=3", "threads=0"},
     false,
     false,
     24,
     3,
     false,
     {5, 44, 4, 35}},
    // A cut: no fade, every frame at the fade's last state.
    {"Yuv422CutToBlack",
     Pipeline::Yuv422,
     {"fadein=0", "duration=0", "threads=0"},
     false,
     false,
     0,
     0,
     false,
     {}},
    // Black on the filter's last frame, 20 frames after its first.
    {"Yuv422EndAnchorTrimmed",
     Pipeline::Yuv422,
     {"fadein=0", "anchor=end", "duration=12", "threads=0"},
     false,
     false,
     12,
     0,
     false,
     {5, 44, 4, 23},
     true},
    // Black on the trimmed producer's last frame, 25 frames after its first.
    {"Yuv422ProjectTrimmedProducerEndAnchor",
     Pipeline::Yuv422,
     {"fadein=0", "anchor=end", "duration=12", "threads=0"},
     false,
     false,
     12,
     0,
     false,
     {5, 30, 0, 25},
     true,
     true},
    {"RgbaFadeIn",
     Pipeline::Rgba,
     {"duration=30", "start=6", "threads=1"},
     true,
     false,
     30,
     6,
     false,
     {}},
    {"RgbaAlphaFadeOutInSlices",
     Pipeline::Rgba,
     {"fadein=0", "alphafade=1", "duration=40", "threads=0"},
     false,
     true,
     40,
     0,
     false,
     {}},
    {"RgbaTrimmedInSlices",
     Pipeline::Rgba,
     {"duration=24", "start=3", "threads=0"},
     true,
     false,
     24,
     3,
     false,
     {5, 44, 4, 35}},
    {"RgbaTrimmedOneThread",
     Pipeline::Rgba,
     {"fadein=0", "duration=20", "threads=1"},
     false,
     false,
     20,
     0,
     false,
     {2, 40, 6, 30}},
    // The default duration: 1 s, 25 frames.
    {"Yuv420pDefaultDuration", Pipeline::Yuv420p, {"threads=0"}, true, false, 25, 0, false, {}},
    {"Yuv420pFadeOutOneThread",
     Pipeline::Yuv420p,
     {"fadein=0", "duration=30", "start=10", "threads=1"},
     false,
     false,
     30,
     10,
     false,
     {}},
};

// Names as ffmpeg spells them, used both for the input file and for the consumer's pix_fmt, so
// that clip and output share one format.
const char* pixelFormat(Pipeline p) {
    switch (p) {
    case Pipeline::Yuv422:
        return "yuyv422";
    case Pipeline::Yuv420p:
        return "yuv420p";
    case Pipeline::Rgba:
        return "rgba";
    }
    return "";
}

// At 100 by 64, 6400 pixels: 12800 bytes for yuyv422, 9600 for yuv420p, 25600 for rgba. SetUp
// writes this many per frame and the test cuts melt's output at the same step.
std::size_t frameBytes(Pipeline p) {
    const std::size_t pixels = static_cast<std::size_t>(kWidth) * kHeight;
    switch (p) {
    case Pipeline::Yuv422:
        return pixels * 2;
    case Pipeline::Yuv420p:
        return pixels * 3 / 2;
    case Pipeline::Rgba:
        return pixels * 4;
    }
    return 0;
}

// The factor the frame at output position k must have, or false when the
// filter does not reach it.
bool caseFactor(const MeltCase& c, int k, double& factor) {
    double position = k;
    if (c.trim.clipIn >= 0) {
        // Returning before factor is written leaves the caller's 1.0 in place for its failure
        // message.
        if (k < c.trim.filterIn || k > c.trim.filterOut) return false;
        position = k - c.trim.filterIn;
    }
    // Keeps the division below away from zero; a cut has the finished fade's factor on every
    // frame, 1 for a fade in and 0 for a fade out.
    if (!(c.duration > 0.0)) {
        factor = c.fadein ? 1.0 : 0.0;
        return true;
    }
    double start = c.start;
    // The fade then ends `start` frames before the filter's last frame. For {5, 44, 4, 23} and
    // duration 12 that is 19 - 0 - 12 = 7: output frame 11 is still untouched and frame 23 is
    // black.
    if (c.endAnchor) start = c.trim.filterOut - c.trim.filterIn - c.start - c.duration;
    double t = position - start;
    // Holds the first state before the fade and the last one after it. With duration 30 and start
    // 6, a fade in gives 0 up to frame 6, 15 / 30 = 0.5 at frame 21 and 1 from frame 36 on.
    t = t < 0.0 ? 0.0 : (t > c.duration ? c.duration : t);
    factor = c.fadein ? t / c.duration : 1.0 - t / c.duration;
    return true;
}

std::vector<std::uint8_t> reference(const MeltCase& c, std::vector<std::uint8_t> frame,
                                    double factor) {
    if (c.pipeline == Pipeline::Rgba) {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // Byte 3 of each pixel is alpha: an alpha fade touches that byte alone, a colour fade
            // the other three alone.
            if ((i % 4 == 3) == c.alphafade) frame[i] = vwtest::fadedByte(frame[i], factor);
        }
        return frame;
    }
    // The kinds must follow the byte layout of the pipeline, packed or planar, because the samples
    // are faded by kind.
    const std::vector<vwtest::SampleKind> kinds = c.pipeline == Pipeline::Yuv422
                                                      ? vwtest::yuyvKinds(kWidth, kHeight)
                                                      : vwtest::i420Kinds(kWidth, kHeight);
    return vwtest::fadedSamples(std::move(frame), kinds, {factor, c.fullRange, c.alphafade});
}

// A file that cannot be opened reads as an empty string, which the frame count check in the test
// turns into a failure.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string work(const std::string& name) {
    // Joined to "/" as string literals, so the macro must expand to a quoted path.
    const std::string folder = VEILWASH_MLT_WORK "/" + name;
    // Emptied first, so that output left by an earlier run cannot be taken for this one's. Two
    // tests must therefore not share a name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// MLT's modules and ours, in the one folder MLT reads.
void useModules() { ASSERT_EQ(setenv("MLT_REPOSITORY", VEILWASH_MLT_MODULES, 1), 0); }

vwtest::Outcome runMelt(const std::vector<std::string>& args, const std::string& capture) {
    return vwtest::runProgram(VEILWASH_MELT, args, "", capture);
}

class Melt : public testing::TestWithParam<MeltCase> {
  protected:
    void SetUp() override {
        useModules();
        work_ = work(GetParam().name);
        const Pipeline p = GetParam().pipeline;
        std::ofstream raw(work_ + "/in.raw", std::ios::binary);
        for (int k = 0; k < kFrames; ++k) {
            // Seeded by frame number: the noise is the same on every run, yet differs from frame
            // to frame, so a frame delivered at the wrong position shows up.
            std::mt19937 bytes(static_cast<std::uint32_t>(k + 1));
            for (std::size_t i = 0; i < frameBytes(p); ++i) raw.put(static_cast<char>(bytes()));
        }
        // Flushes the last bytes to disk before ffmpeg opens the file.
        raw.close();
        // melt cannot read raw frames: the same frames in a NUT file.
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        run(VEILWASH_FFMPEG,
            {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
             pixelFormat(p), "-video_size", size, "-framerate", "25", "-i", work_ + "/in.raw",
             "-c:v", "rawvideo", work_ + "/in.nut"});
        // melt 7.12 crashes at exit on a profile without a description.
        std::ofstream(work_ + "/profile")
            << "description=veilwash test " << size << " 25 fps\nwidth=" << kWidth
            << "\nheight=" << kHeight << "\nprogressive=1\nsample_aspect_num=1\n"
            << "sample_aspect_den=1\ndisplay_aspect_num=" << kWidth
            << "\ndisplay_aspect_den=" << kHeight
            << "\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=709\n";
    }

    // ASSERT_EQ returns from this function only; a caller that must stop has to look at
    // HasFatalFailure itself.
    void run(const std::string& program, const std::vector<std::string>& args) {
        const vwtest::Outcome o = vwtest::runProgram(program, args, "", work_ + "/run");
        ASSERT_EQ(o.status, 0) << program << ":\n" << o.out << o.err;
    }

    // The case's project file: the clip's producer trimmed to its in and
    // out, carrying the filter where `filtered`.
    std::string project(bool filtered) {
        const MeltCase& c = GetParam();
        const std::string path = work_ + (filtered ? "/faded.mlt" : "/plain.mlt");
        std::ofstream xml(path);
        xml << "<mlt>\n  <producer id=\"clip\" in=\"" << c.trim.clipIn << "\" out=\""
            << c.trim.clipOut << "\">\n    <property name=\"resource\">" << work_
            << "/in.nut</property>\n";
        if (filtered) {
            xml << "    <filter>\n      <property name=\"mlt_service\">veilwash</property>\n";
            for (const std::string& p : c.properties) {
                const std::size_t is = p.find('=');
                xml << "      <property name=\"" << p.substr(0, is) << "\">" << p.substr(is + 1)
                    << "</property>\n";
            }
            xml << "    </filter>\n";
        }
        xml << "  </producer>\n</mlt>\n";
        return path;
    }

    // The clip through melt into raw frames, with the filter or without.
    std::string render(bool filtered) {
        const MeltCase& c = GetParam();
        const std::string out = work_ + (filtered ? "/faded.raw" : "/plain.raw");
        std::vector<std::string> args = {"-silent", "-profile", work_ + "/profile",
                                         c.project ? project(filtered) : work_ + "/in.nut"};
        if (!c.project && c.trim.clipIn >= 0) {
            args.push_back("in=" + std::to_string(c.trim.clipIn));
            args.push_back("out=" + std::to_string(c.trim.clipOut));
        }
        if (filtered && !c.project) {
            args.push_back("-filter");
            args.push_back("veilwash");
            args.insert(args.end(), c.properties.begin(), c.properties.end());
            if (c.trim.clipIn >= 0) {
                args.push_back("in=" + std::to_string(c.trim.filterIn));
                args.push_back("out=" + std::to_string(c.trim.filterOut));
            }
        }
        // real_time=0: no frame is dropped to keep pace.
        args.insert(args.end(), {"-consumer", "avformat:" + out, "f=rawvideo", "vcodec=rawvideo",
                                 "pix_fmt=" + std::string(pixelFormat(c.pipeline)), "real_time=0"});
        if (c.fullRange) args.push_back("color_range=pc");
        // The consumer asks for 4:2:2 unless told.
        if (c.pipeline == Pipeline::Yuv420p) args.push_back("mlt_image_format=yuv420p");
        run(VEILWASH_MELT, args);
        std::string frames = slurp(out);
        // MLT 7.12's avformat consumer marks itself running only after it
        // starts its thread, which now and then finds it stopped and ends:
        // melt then exits 0 having written nothing, with or without the
        // filter (1 of 30 such renders side by side). Said here, so that
        // the failure names its cause.
        EXPECT_FALSE(frames.empty()) << "melt wrote no frame (MLT's avformat consumer race)";
        return frames;
    }

    std::string work_;
};

TEST_P(Melt, EveryFrameIsTheReferenceFadeOfTheUnfilteredFrame) {
    const MeltCase& c = GetParam();
    const std::string plain = render(false);
    // render carries on after a failed run and returns what it can read, so the test stops here.
    if (HasFatalFailure()) return;
    const std::string faded = render(true);
    if (HasFatalFailure()) return;
    const std::size_t bytes = frameBytes(c.pipeline);
    ASSERT_EQ(plain.size() % bytes, 0u);
    ASSERT_EQ(faded.size(), plain.size());
    const std::size_t count = plain.size() / bytes;
    // melt's reader gives a NUT file one frame fewer than it holds.
    const int expected = c.trim.clipIn >= 0 ? c.trim.clipOut - c.trim.clipIn + 1 : kFrames - 1;
    // Also catches empty output, for which the two size checks above would pass.
    ASSERT_GE(count, static_cast<std::size_t>(expected));
    for (std::size_t k = 0; k < count; ++k) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(plain.data()) + k * bytes;
        std::vector<std::uint8_t> want(first, first + bytes);
        // Kept when the filter does not reach the frame, whose bytes must then equal the
        // unfiltered ones exactly.
        double factor = 1.0;
        if (caseFactor(c, static_cast<int>(k), factor))
            want = reference(c, std::move(want), factor);
        const auto* got = reinterpret_cast<const std::uint8_t*>(faded.data()) + k * bytes;
        for (std::size_t i = 0; i < bytes; ++i) {
            if (got[i] != want[i]) {
                ADD_FAILURE() << "frame " << k << " (factor " << factor << ") byte " << i << " is "
                              << int(got[i]) << ", not " << int(want[i]) << " (unfiltered "
                              << int(first[i]) << ")";
                // One report per frame is enough; the later frames are still compared.
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Service, Melt, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MeltCase>& param) {
                             // gtest allows only letters, digits and underscores here, and the
                             // name also serves as the work folder's.
                             return std::string(param.param.name);
                         });

TEST(MeltQuery, DescribesTheServiceAndEveryParameter) {
    // A plain TEST has no fixture SetUp, so the module folder and work folder are set up here.
    useModules();
    const std::string folder = work("query");
    const vwtest::Outcome listed = runMelt({"-query", "filters"}, folder + "/filters");
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The line break at the end keeps a longer name that starts the same from matching.
    EXPECT_NE(listed.out.find("  - veilwash\n"), std::string::npos) << listed.out;
    const vwtest::Outcome described = runMelt({"-query", "filter=veilwash"}, folder + "/veilwash");
    ASSERT_EQ(described.status, 0) << described.err;
    for (const char* line : {"identifier: veilwash", "identifier: fadein", "identifier: alphafade",
                             "identifier: duration", "identifier: start", "identifier: anchor",
                             "identifier: threads", "type: time"}) {
        EXPECT_NE(described.out.find(line), std::string::npos) << line << " in\n" << described.out;
    }
}

}  // namespace
