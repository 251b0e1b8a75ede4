// veilwash-render end to end, run as a user runs it: the frames it writes
// are the module's own frames at the same times, and every error path ends
// with its exit status, one line of message and no output left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
#  include <png.h>
#endif

#include "files.h"
#include "image_io.h"
#include "sheet.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "test_card.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <sys/sysmacros.h>
#endif

namespace fs = std::filesystem;
using vwrender::Format;
using vwrender::Image;

namespace {

// Off Windows the text from the build is returned unchanged, so it must be a path that works from
// the folder the tests are started in. The tool and the stub module are both found through here.
std::string builtFile(const char* path) {
#if defined(_WIN32)
    return vwtest::besideTestProgram(path);  // the build gives file names
#else
    return path;
#endif
}

std::string toolPath() { return builtFile(VEILWASH_RENDER_TOOL); }
// Reached through the argument "@stub" of the error cases, as a library that loads but lacks an
// entry point.
std::string stubModulePath() { return builtFile(VEILWASH_STUB_MODULE); }

using Bytes = std::vector<std::uint8_t>;

void writeFile(const std::string& path, const void* data, std::size_t size) {
    // Binary mode keeps each '\n' byte as it is on Windows, which matters for pictures and raw
    // frames. An existing file is emptied first, so tests may write over one.
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void writeFile(const std::string& path, const Bytes& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The buffer iterators skip no white space. A file that cannot be opened gives an empty
    // result, just like an empty file, so tests that care about the difference also compare
    // listing() or kinds().
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte, alpha included, depends on its place.
Image patterned(std::int32_t width, std::int32_t height, std::uint32_t seed = 7) {
    // The pattern is drawn in the module fixtures' image type and its rows are then copied into
    // the tool's own. The same size and seed give the same picture again, so a test may call this
    // once to save an input and once more to compare.
    vwtest::Image pattern = vwtest::Image::packed(width, height);
    pattern.fillPattern(seed);
    return Image{width, height, pattern.packedRows()};
}

// Takes its own copy, so the caller's picture keeps its alpha. Sheets draw frames over a
// checkerboard, and with full alpha a tile can be compared byte for byte with the frame.
Image opaque(Image image) {
    // Pixels are four bytes with alpha last, so the alpha bytes lie at 3, 7, 11 and so on.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
    return image;
}

// One fade in the two forms the tests need: the texts go to the tool and the module, the numbers
// count frames and give their times. Each text and its number must mean the same value, or the
// expected frames are those of another clip. The tables fill the fields by position, so their
// order matters.
struct Fade {
    bool fadeIn;
    bool alpha;
    const char* duration;  // as given on the command line ...
    double durationValue;  // ... and as a number
    const char* fps;
    double fpsValue;
};

std::vector<std::string> fadeArgs(const Fade& f) {
    // Direction, duration and rate are given each time, even where they equal the tool's defaults,
    // so a changed default does not disturb the tests that use this.
    std::vector<std::string> args = {"--fade", f.fadeIn ? "in" : "out", "--duration", f.duration,
                                     "--fps", f.fps};
    // A flag without a value: leaving it out is the way to ask for a colour fade.
    if (f.alpha) {
        args.push_back("--alpha");
    }
    return args;
}

// Frames i = 0, 1, ... whose times i / fps lie within the duration.
int clipFrames(const Fade& f) {
    int n = 0;
    // Divides instead of comparing n with duration * fps, because the product may round down past
    // the last frame. With 0.4 seconds at 10 fps, 4 / 10 is still within 0.4 and 5 / 10 is not, so
    // the result is 5: both ends of the clip have a frame.
    while (n / f.fpsValue <= f.durationValue) {
        ++n;
    }
    return n;
}

// What the module itself renders for `input` at `time`.
Bytes moduleFrame(const Image& input, const Fade& f, double time) {
    // A new filter for each call, so no expected frame depends on one rendered before it.
    vwtest::Filter filter;
    filter.setSize(input.width, input.height);
    filter.set("fadein", f.fadeIn ? "true" : "false");
    filter.set("alphafade", f.alpha ? "true" : "false");
    // Passed as the text the tool was given and not as the number, so that the module parses the
    // same digits in both places.
    filter.set("duration", f.duration);
    vwtest::Image bound = vwtest::Image::packed(input.width, input.height);
    // Copied row by row through row(r), so the copy relies on the stride of the source alone and
    // not on how the bound image lays out its rows.
    for (std::int32_t r = 0; r < input.height; ++r) {
        std::memcpy(bound.row(r), input.rgba.data() + r * input.stride(), input.stride());
    }
    // EXPECT and not ASSERT, since a fatal assertion can be used only in a function returning
    // void. The test is marked as failed and goes on.
    EXPECT_EQ(filter.bind(bound), 0) << filter.error();
    const vwtest::Frame frame = filter.render(time);
    EXPECT_EQ(frame.status, 0) << filter.error();
    // After a failed render the empty result differs from any frame that has pixels, so the
    // caller's comparison fails as well.
    return frame.status == 0 ? vwtest::frameBytes(frame, input.height) : Bytes();
}

// Names parameterised cases, and prints them, by their table entry.
struct {
    // A template, so that one object serves every case table here; an entry type needs just a
    // member called name. googletest puts the result into the test's name, so names must be unique
    // within a table and hold only letters, digits and underscores.
    template <typename Info>
    std::string operator()(const Info& tp) const {
        return tp.param.name;
    }
} caseName;

std::string frameName(int i) {
    std::string n = std::to_string(i);
    // Pads to four digits: 7 gives frame-0007.png. From 10000 on the number is used as it is;
    // without the size check, 4 - n.size() would wrap around to a huge unsigned count.
    return "frame-" + std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n + ".png";
}

// The fixture behind every test here. It gives each test an empty folder for its files and a
// second one for captured output, runs the tool, and compares what it leaves with the module's
// frames. Nothing is removed after a test, so the files of a failed one can be looked at until the
// next run clears them.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have '/' in their names, which would make nested folders:
        // "RenderTool/Clips" becomes "RenderTool_Clips". The cast is needed because isalnum is
        // undefined for negative char values.
        std::replace_if(name.begin(), name.end(),
                        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        // Captured output lies beside the folder, which holds only the files
        // the test and the tool make.
        dir_ = fs::path("scratch") / name;
        io_ = fs::path("scratch") / (name + ".io");
        // Clearing comes before creating, since files of an earlier run would show up in listing()
        // and kinds() as if this run had made them. A folder that does not exist is no error for
        // remove_all.
        fs::remove_all(dir_);
        fs::remove_all(io_);
        fs::create_directories(dir_);
        fs::create_directories(io_);
    }

    // Reads the name in the system's narrow encoding, which suits the ASCII names used with it.
    // Names in UTF-8 go through pathIn.
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    // A name in a folder of the test's folder, as the tool joins them.
    std::string pathIn(const std::string& folder, const std::string& name) const {
        // "." stands for the test's folder itself and is not joined, because a path with "/./" in
        // it would not match the text of the tool's messages.
        const fs::path in = folder == "." ? dir_ : dir_ / fs::u8path(folder);
        return vwrender::pathText(in / fs::u8path(name));
    }

    // `input` is the path of a file to use as standard input, not the data itself. The tool's
    // result comes back whether it succeeded or not; the caller judges it.
    vwtest::Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
        // The counter gives each run a capture name of its own, so a test that runs the tool
        // several times does not mix their output.
        const std::string capture = (io_ / ("run" + std::to_string(++runs_))).string();
        return vwtest::runProgram(toolPath(), args, input, capture);
    }

    // Standard output is left out, as raw frames go there.
    void expectDone(const vwtest::Outcome& o) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "") << "nothing on standard error when it is not a terminal";
    }

    // Returns the full path, so that the call can stand directly in a list of arguments.
    std::string save(const Image& image, Format format, const std::string& name) {
        writeFile(at(name), vwrender::encodePicture(vwrender::view(image), format));
        return at(name);
    }

    Image load(const std::string& name) { return vwrender::readPicture(at(name)); }

    // Every file and folder below the test's folder, relative to it.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            // The generic form has forward slashes on Windows too, so expected names such as
            // "frames/frame-0000.png" match on every system.
            names.insert(fs::relative(e.path(), dir_).generic_string());
        }
        return names;
    }

    // The kind of each, so that a device or FIFO replaced by a file shows.
    std::map<std::string, fs::file_type> kinds() const {
        std::map<std::string, fs::file_type> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            // symlink_status looks at the link and not at its target. A link that is replaced by a
            // file therefore shows, and a dangling one can be listed.
            out[fs::relative(e.path(), dir_).generic_string()] = e.symlink_status().type();
        }
        return out;
    }

    std::set<std::string> frameFiles(const std::string& folder) const {
        // Takes every entry, whatever its name or kind, so a temporary file left among the frames
        // makes a comparison fail. A folder that does not exist throws, which fails the test.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / folder)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    void expectFrames(const std::string& folder, const Image& input, const Fade& f) {
        const int n = clipFrames(f);
        std::set<std::string> expected;
        for (int i = 0; i < n; ++i) {
            expected.insert(frameName(i));
        }
        // The whole set is compared before any file is opened: a surplus frame is caught as well
        // as a missing one, and the loop below loads only files known to be there. On failure this
        // leaves expectFrames but not the calling test.
        ASSERT_EQ(frameFiles(folder), expected);
        for (int i = 0; i < n; ++i) {
            const Image frame = load(folder + "/" + frameName(i));
            // The sizes are checked first, because the bytes alone could not tell a 5x3 frame from
            // a 3x5 one with the same content.
            ASSERT_EQ(frame.width, input.width);
            ASSERT_EQ(frame.height, input.height);
            // Each time is worked out from i afresh and not by adding up steps, whose rounding
            // errors would grow. The bytes must be equal without any tolerance.
            EXPECT_EQ(frame.rgba, moduleFrame(input, f, i / f.fpsValue)) << "frame " << i;
        }
    }

    fs::path dir_, io_;
    // Raised before each use, by run() here and by setup() in Outputs, so a capture name is not
    // used twice within a test.
    int runs_ = 0;
};

// ---------------------------------------------------------------------------
// Frames

struct ClipCase {
    const char* name;
    Format format;
    const char* file;
    Fade fade;
};

// Lets googletest print a failing case by its name; without an operator<< it would dump the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }

// RenderTool is already a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Clips : public RenderTool, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clips, FramesAreTheModulesFramesAtTheSameTimes) {
    const ClipCase& c = GetParam();
    const Image input = patterned(5, 3);
    save(input, c.format, c.file);
    // Checks the round trip through the file first. A difference found later then lies in the
    // tool's rendering or in its frame files, not in the input.
    ASSERT_EQ(load(c.file).rgba, input.rgba) << "a lossless format keeps every byte";

    std::vector<std::string> args = {at(c.file), "--frames", at("frames")};
    for (const std::string& a : fadeArgs(c.fade)) {
        args.push_back(a);
    }
    expectDone(run(args));
    expectFrames("frames", input, c.fade);
}

// The frame counts follow from clipFrames: 0.4 seconds at 10 fps gives 5, 1 second at 4 fps gives
// 5, and 0.1 seconds at 29.97 fps gives 3, since 3 / 29.97 is just over 0.1. "2e-1" at "1.5e1"
// gives 4, at 0, 1/15, 2/15 and 3/15.
INSTANTIATE_TEST_SUITE_P(
    RenderTool, Clips,
    ::testing::Values(
        ClipCase{"PngFadeIn", Format::Png, "in.png", {true, false, "0.4", 0.4, "10", 10}},
        ClipCase{"PngAlphaFadeOut", Format::Png, "in.png", {false, true, "0.4", 0.4, "10", 10}},
        ClipCase{"TgaFadeOut", Format::Tga, "in.tga", {false, false, "1", 1, "4", 4}},
        ClipCase{"BmpAlphaFadeIn", Format::Bmp, "in.bmp", {true, true, "0.3", 0.3, "10", 10}},
        // 0.29 * 100 rounds below 29, yet frame 29 lies at 0.29 exactly.
        ClipCase{"ProductBelowAWholeNumber", Format::Png, "in.png",
                 {true, false, "0.29", 0.29, "100", 100}},
        ClipCase{"FractionalFps", Format::Png, "in.png", {false, false, "0.1", 0.1, "29.97", 29.97}},
        ClipCase{"ExponentNotation", Format::Png, "in.png",
                 {true, true, "2e-1", 0.2, "1.5e1", 15}},
        // The module must get this duration to its last bit: the last frame
        // is then the input itself, and any rounding of the text shows.
        ClipCase{"DurationToTheLastDigit", Format::Png, "in.png",
                 {true, false, "0.6666666666666666", 2.0 / 3.0, "3", 3}}),
    caseName);

TEST_F(RenderTool, JpegIsFadedAsDecoded) {
    const Image card = vwrender::makeTestCard(16, 9);
    save(card, Format::Jpeg, "card.jpg");
    // JPEG loses detail, so the expected frames are made from the decoded file and not from the
    // card that was saved.
    const Image decoded = load("card.jpg");
    ASSERT_EQ(decoded.width, 16);
    ASSERT_EQ(decoded.height, 9);
    const Fade f{true, false, "0.2", 0.2, "10", 10};
    std::vector<std::string> args = {at("card.jpg"), "--frames", at("frames")};
    for (const std::string& a : fadeArgs(f)) {
        args.push_back(a);
    }
    expectDone(run(args));
    expectFrames("frames", decoded, f);
}

TEST_F(RenderTool, RawFramesInAndOut) {
    const Image input = patterned(5, 3, 11);
    // Only pixel bytes, without a header, which is why the tool needs --size for this input.
    writeFile(at("in.rgba"), input.rgba);
    const Fade f{false, false, "0.2", 0.2, "10", 10};
    // The expected stream is the frames one after another with nothing between them: 3 frames of 5
    // * 3 * 4 = 60 bytes, 180 in all.
    Bytes clip;
    for (int i = 0; i < clipFrames(f); ++i) {
        const Bytes frame = moduleFrame(input, f, i / f.fpsValue);
        clip.insert(clip.end(), frame.begin(), frame.end());
    }

    // From standard input, to standard output and to files in one run.
    std::vector<std::string> args = {"-", "--size", "5x3", "--raw", "--frames", at("frames")};
    for (const std::string& a : fadeArgs(f)) {
        args.push_back(a);
    }
    const vwtest::Outcome piped = run(args, at("in.rgba"));
    expectDone(piped);
    // The captured text holds plain chars, so it is turned into unsigned bytes before it is
    // compared.
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), clip);
    expectFrames("frames", input, f);

    // From a file.
    args[0] = at("in.rgba");
    const vwtest::Outcome fromFile = run(args);
    expectDone(fromFile);
    // Compared with the piped run, which has already been matched to the module's frames.
    EXPECT_EQ(fromFile.out, piped.out);
}

TEST_F(RenderTool, OneFrameAtAnyTime) {
    const Image input = patterned(4, 2);
    save(input, Format::Png, "in.png");
    // moduleFrame reads the direction, alpha and duration. The fps values only fill the struct, as
    // a single frame's time comes from --time.
    const Fade f{true, false, "2", 2.0, "25", 25};
    // Past the end the module saturates, before the start it gives 0.
    for (const char* time : {"0", "0.7", "1.04", "2", "3", "-1"}) {
        const vwtest::Outcome o =
            run({at("in.png"), "--time", time, "--duration", "2", "--raw"});
        expectDone(o);
        // The time is parsed from the same text the tool was given, so both work with the same
        // double.
        EXPECT_EQ(Bytes(o.out.begin(), o.out.end()), moduleFrame(input, f, std::stod(time)))
            << "--time " << time;
    }
    // No --duration or --fade here: the comparison with f holds as long as the tool's defaults are
    // a fade-in of 2 seconds. The file is numbered 0 whatever time was asked for.
    expectDone(run({at("in.png"), "--time", "0.5", "--frames", at("one")}));
    EXPECT_EQ(frameFiles("one"), std::set<std::string>{frameName(0)});
    EXPECT_EQ(load("one/" + frameName(0)).rgba, moduleFrame(input, f, 0.5));
}

struct ParamCase {
    const char* name;
    std::vector<std::string> args;
    // Only the direction, alpha and duration take part, through moduleFrame. The frame count and
    // the times come from the options in the test's body.
    Fade expected;  // what the module must have rendered
};

std::ostream& operator<<(std::ostream& os, const ParamCase& c) { return os << c.name; }

class Params : public RenderTool, public ::testing::WithParamInterface<ParamCase> {};

// --param reaches the module as text, after the tool's own settings; the
// frame times stay those of --duration and --fps.
TEST_P(Params, ReachTheModuleAfterTheOptions) {
    const ParamCase& c = GetParam();
    const Image input = patterned(3, 2);
    save(input, Format::Png, "in.png");
    std::vector<std::string> args = {at("in.png"), "--frames", at("frames"), "--fade", "in",
                                     "--duration", "0.4", "--fps", "10"};
    // The case's arguments come last, but what counts is that they override --fade and --duration
    // in the module, not in the tool.
    args.insert(args.end(), c.args.begin(), c.args.end());
    expectDone(run(args));
    // Counted from the tool's 0.4 seconds, not from c.expected. With duration=4 there are still 5
    // frames, the last at 0.4 and so a tenth of the way into the module's fade; counting from 4
    // seconds would expect 41.
    const int n = clipFrames(Fade{true, false, "0.4", 0.4, "10", 10});
    ASSERT_EQ(frameFiles("frames").size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(load("frames/" + frameName(i)).rgba, moduleFrame(input, c.expected, i / 10.0))
            << "frame " << i;
    }
}

// Both spellings, "--param NAME=VALUE" and "--param=NAME=VALUE", are covered. LastOneWins returns
// to the value the tool itself had set, so it fails if the first of the two is the one that
// sticks.
INSTANTIATE_TEST_SUITE_P(
    RenderTool, Params,
    ::testing::Values(
        ParamCase{"FadeDirection", {"--param", "fadein=false"}, {false, false, "0.4", 0.4, "10", 10}},
        ParamCase{"FadeTarget", {"--param=alphafade=true"}, {true, true, "0.4", 0.4, "10", 10}},
        ParamCase{"ModuleDuration", {"--param", "duration=4"}, {true, false, "4", 4, "10", 10}},
        ParamCase{"LastOneWins",
                  {"--param", "fadein=false", "--param", "fadein=true"},
                  {true, false, "0.4", 0.4, "10", 10}},
        ParamCase{"UnknownNameIgnored", {"--param", "sparkle=yes"}, {true, false, "0.4", 0.4, "10", 10}}),
    caseName);

// ---------------------------------------------------------------------------
// Contact sheets

TEST_F(RenderTool, SheetShowsEvenlySpacedFrames) {
    const Image input = opaque(patterned(6, 4));
    save(input, Format::Png, "in.png");
    const Fade f{true, false, "0.4", 0.4, "10", 10};
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--sheet-frames", "3", "--columns",
                    "2", "--duration", "0.4", "--fps", "10"}));
    const Image sheet = load("sheet.png");
    // The arguments are the frame's width and height, the number of tiles, the columns and the
    // tile size limit, 320 being the default. Three tiles in two columns need two rows and leave
    // one place empty. A 6x4 frame is well below the limit, so tiles hold unscaled pixels.
    const vwrender::SheetLayout layout = vwrender::layoutSheet(6, 4, 3, 2, 320);
    ASSERT_EQ(layout.columns, 2);
    ASSERT_EQ(layout.rows, 2);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    // Three tiles over five frames: the first and the last are included and the middle one lies
    // halfway.
    const int picks[] = {0, 2, 4};  // of frames 0 .. 4
    for (int tile = 0; tile < 3; ++tile) {
        const Bytes frame = moduleFrame(input, f, picks[tile] / 10.0);
        for (int y = 0; y < 4; ++y) {
            // A pixel's place is (row * sheet width + column) * 4. Taking tile rows one at a time
            // is needed because neighbours in a tile's column lie a whole sheet row apart.
            const auto* drawn = &sheet.rgba[((layout.tileY(tile) + y) * sheet.width + layout.tileX(tile)) * 4];
            EXPECT_TRUE(std::equal(drawn, drawn + 6 * 4, frame.begin() + y * 6 * 4))
                << "tile " << tile << " row " << y;
        }
    }
    // Nothing else on the sheet is transparent.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) {
        // Covers the empty fourth place and the space around the tiles too, not just the frames.
        ASSERT_EQ(sheet.rgba[i], 255);
    }
}

TEST_F(RenderTool, SheetDrawsTransparencyOverACheckerboard) {
    const Image input = opaque(patterned(20, 12));
    save(input, Format::Png, "in.png");
    // With two tiles the sheet shows just the first and the last frame. At the default 25 fps the
    // last one lies at 25 / 25 = 1 second, exactly the end of the fade.
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--alpha", "--sheet-frames", "2",
                    "--duration", "1"}));
    const Image sheet = load("sheet.png");
    const vwrender::SheetLayout layout = vwrender::layoutSheet(20, 12, 2, 3, 320);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            // At time 0 of an alpha fade-in nothing of the frame is left ...
            const auto* first = &sheet.rgba[((layout.tileY(0) + y) * sheet.width + layout.tileX(0) + x) * 4];
            // The board is asked for at coordinates within the tile, so its pattern starts anew at
            // each tile's corner.
            const std::uint8_t grey = vwrender::checkerAt(x, y);
            EXPECT_EQ(Bytes(first, first + 4), (Bytes{grey, grey, grey, 255})) << x << "," << y;
            // ... and at its end the frame covers the board.
            const auto* last = &sheet.rgba[((layout.tileY(1) + y) * sheet.width + layout.tileX(1) + x) * 4];
            // The input is opaque, so at the end of the fade its own bytes must be on the sheet
            // with nothing of the board mixed in.
            const auto* pixel = &input.rgba[(y * 20 + x) * 4];
            EXPECT_EQ(Bytes(last, last + 4), Bytes(pixel, pixel + 4)) << x << "," << y;
        }
    }
}

TEST_F(RenderTool, SheetScalesLargeFramesDown) {
    save(patterned(40, 20), Format::Png, "wide.png");
    save(patterned(10, 30), Format::Png, "tall.png");
    expectDone(run({at("wide.png"), "--sheet", at("wide-sheet.png"), "--tile-size", "10"}));
    expectDone(run({at("tall.png"), "--sheet", at("tall-sheet.png"), "--tile-size", "15"}));
    // The longer side is brought down to the tile size and the shape is kept: 40x20 at 10 becomes
    // 10x5, and 10x30 at 15 becomes 5x15. Six tiles in three columns are the tool's defaults.
    const vwrender::SheetLayout wide = vwrender::layoutSheet(40, 20, 6, 3, 10);
    const vwrender::SheetLayout tall = vwrender::layoutSheet(10, 30, 6, 3, 15);
    EXPECT_EQ(wide.tileWidth, 10);
    EXPECT_EQ(wide.tileHeight, 5);
    EXPECT_EQ(tall.tileWidth, 5);
    EXPECT_EQ(tall.tileHeight, 15);
    const Image wideSheet = load("wide-sheet.png"), tallSheet = load("tall-sheet.png");
    EXPECT_EQ(std::make_pair(wideSheet.width, wideSheet.height), std::make_pair(wide.width, wide.height));
    EXPECT_EQ(std::make_pair(tallSheet.width, tallSheet.height), std::make_pair(tall.width, tall.height));
}

// Far wider than its tile, a frame still lands on the sheet whole: every
// pixel of the tile is the frame's one colour, none the blank background.
TEST_F(RenderTool, SheetTileOfAVeryWideFrame) {
    // Scaled to 320 pixels wide, the height of 2 comes to 2 * 320 / 2000000 = 0.00032 pixels.
    // Plain rounding would leave no row at all, while the loop below expects a drawn one.
    constexpr std::int32_t kWidth = 2000000;
    Bytes frame(static_cast<std::size_t>(kWidth) * 2 * 4);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 200, frame[i + 1] = 100, frame[i + 2] = 50, frame[i + 3] = 255;
    }
    writeFile(at("wide.rgba"), frame);
    // One tile shows the frame at time 0, where a fade-out still has the picture's full colour. A
    // fade-in would start from nothing and could not show this colour.
    expectDone(run({at("wide.rgba"), "--size", std::to_string(kWidth) + "x2", "--fade", "out",
                    "--sheet", at("sheet.png"), "--sheet-frames", "1"}));
    const vwrender::SheetLayout layout = vwrender::layoutSheet(kWidth, 2, 1, 3, 320);
    ASSERT_EQ(layout.tileWidth, 320);
    const Image sheet = load("sheet.png");
    ASSERT_EQ(sheet.width, layout.width);
    for (std::int32_t x = 0; x < layout.tileWidth; ++x) {
        const auto* p = &sheet.rgba[(layout.tileY(0) * sheet.width + layout.tileX(0) + x) * 4];
        EXPECT_EQ(Bytes(p, p + 4), (Bytes{200, 100, 50, 255})) << x;
    }
}

#if defined(VEILWASH_RENDER_SYSTEM_CODECS) && !defined(VEILWASH_SANITIZED_BUILD)
// A valid picture whose pixels do not fit the memory the tool may take: the
// message names memory, not a reason a decoder left from something else.
TEST_F(RenderTool, PictureBeyondTheMemoryLimitSaysSo) {
    constexpr std::uint32_t kSide = 16000;  // 1 GB as RGBA, 32 MB as 1-bit grey
    {
        // Written with libpng one row at a time, so the test itself does not need the gigabyte
        // that the picture takes as RGBA.
        FILE* f = std::fopen(at("large.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back to this point with a value other than 0, which
        // then fails the assertion.
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // At one bit per pixel a row of 16000 takes 2000 bytes, and the same row is written each
        // time.
        Bytes row(kSide / 8, 0xAA);
        for (std::uint32_t y = 0; y < kSide; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Closed before the tool is started, so that no part of the picture is still in the
        // stream's buffer.
        std::fclose(f);
    }
    const std::string capture = (io_ / "limited").string();
    // prlimit sets the limit for the tool alone and leaves the test program as it was. 500000000
    // bytes are less than half of the 1024000000 that the pixels need. Address sanitizers reserve
    // far more address space than that, which is why sanitized builds leave this test out.
    const vwtest::Outcome o = vwtest::runProgram(
        "/usr/bin/prlimit", {"--as=500000000", "--", toolPath(), at("large.png"), "--raw"}, "",
        capture);
    EXPECT_EQ(o.status, 1) << o.err;
    // The whole message is compared, so any further line or other reason fails the test.
    EXPECT_EQ(o.err, "veilwash-render: cannot decode " + at("large.png") +
                         ": out of memory for its 16000x16000 pixels (1024000000 bytes)\n");
    EXPECT_EQ(o.out, "");
}
#endif

TEST_F(RenderTool, ReplacesEarlierOutput) {
    save(patterned(4, 4), Format::Png, "in.png");
    for (const char* fade : {"in", "out"}) {
        expectDone(run({at("in.png"), "--fade", fade, "--sheet", at("sheet.png"), "--frames",
                        at("frames"), "--duration", "0.1", "--fps", "10"}));
    }
    // The expected frames are those of the second run. A frame kept from the first, which faded
    // in, would differ.
    const Fade out{false, false, "0.1", 0.1, "10", 10};
    expectFrames("frames", patterned(4, 4), out);
    // The exact list also shows that replacing files leaves no temporary file or copy of the old
    // ones behind.
    EXPECT_EQ(listing(), (std::set<std::string>{"in.png", "sheet.png", "frames",
                                                "frames/" + frameName(0), "frames/" + frameName(1)}));
}

#if defined(VEILWASH_DOCS_SHEET)
// The README shows this sheet; it must stay what scripts/demo.sh renders.
TEST_F(RenderTool, ReadmeSheetIsWhatTheDemoRenders) {
    // The card is made by the test card program, so this also fails when the card itself changes.
    const vwtest::Outcome card =
        vwtest::runProgram(VEILWASH_TESTCARD_TOOL, {at("card.png")}, "", (io_ / "card").string());
    ASSERT_EQ(card.status, 0) << card.err;
    expectDone(run({at("card.png"), "--fade", "in", "--duration", "2", "--fps", "25", "--sheet",
                    at("sheet.png")}));
    const Image docs = vwrender::readPicture(VEILWASH_DOCS_SHEET);
    const Image sheet = load("sheet.png");
    EXPECT_EQ(std::make_pair(sheet.width, sheet.height), std::make_pair(docs.width, docs.height));
    // Decoded pixels are compared and not the files, so a PNG packed differently still passes.
    // EXPECT_TRUE keeps the bytes out of the failure message, which tells what to do.
    EXPECT_TRUE(sheet.rgba == docs.rgba) << "run scripts/demo.sh and copy its colour-fade-in.png";
}
#endif

// ---------------------------------------------------------------------------
// Outputs that nothing else can spoil: a failed or interrupted run, links
// planted beside them, other runs at the same time

class Outputs : public RenderTool {
protected:
    // Settings for a child that runs while the test goes on, unlike run(), which waits for the
    // end. With pipeInput the test itself feeds standard input, so it can act while the tool is
    // waiting for more.
    vwtest::ChildSetup setup(bool pipeInput = false) {
        vwtest::ChildSetup s;
        s.pipeInput = pipeInput;
        s.capture = (io_ / ("child" + std::to_string(++runs_))).string();
        return s;
    }

    // The contents of every file below the test's folder.
    std::map<std::string, Bytes> contents() const {
        std::map<std::string, Bytes> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            // Folders are left out, and so are FIFOs, whose opening for reading would wait for a
            // writer. kinds() and listing() cover what is skipped here.
            if (e.is_regular_file()) {
                out[fs::relative(e.path(), dir_).generic_string()] = readFile(e.path().string());
            }
        }
        return out;
    }

    // Waits for the tool's first temporary file in `folder`.
    bool temporaryAppears(const std::string& folder) {
        // At most 2000 waits of 5 ms, about 10 seconds, before giving up. Callers assert the
        // result, so a tool that never gets that far fails the test instead of hanging it.
        for (int tries = 0; tries < 2000; ++tries) {
            // The folder must exist already, since the iterator throws otherwise. Stops makes sure
            // of it by calling earlierRun() first.
            for (const auto& e : fs::directory_iterator(dir_ / folder)) {
                // A leading dot is what marks a temporary file; frames and sheets in these tests
                // have none.
                if (e.path().filename().string()[0] == '.') return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // An earlier run's sheet and two frames.
    void earlierRun() {
        // Seed 3 differs from the seeds used by the tests that follow, so the old outputs cannot
        // be mistaken for new ones.
        save(patterned(4, 4, 3), Format::Png, "in.png");
        expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"),
                        "--duration", "0.1", "--fps", "10"}));
    }
};

// The destinations are checked before the input is read; one that turns
// into a folder later makes its rename fail, after the sheet and two frames
// have replaced the earlier ones. They are put back.
TEST_F(Outputs, FailedPlacementPutsBackWhatItReplaced) {
    earlierRun();
    // Taken after the earlier run and before the tool starts, so it holds the exact bytes that
    // must come back.
    const auto before = contents();
    const Image input = patterned(64, 64, 5);
    vwtest::Child tool(toolPath(),
                       {"-", "--size", "64x64", "--sheet", at("sheet.png"), "--frames",
                        at("frames"), "--duration", "0.4", "--fps", "10"},
                       setup(true));
    // Returns once the tool reads its input, past every check.
    tool.feed(Bytes(input.rgba.begin(), input.rgba.begin() + 8192));
    // Made between the two halves of the input. Any sooner, the check of the destinations would
    // refuse the run before it replaced anything; any later, the frames might already be in place.
    // A file cannot be renamed over a folder, so frame 3 of 0 .. 4 fails.
    fs::create_directories(dir_ / "frames" / frameName(3) / "in-the-way");
    // The other 8192 of the 64 * 64 * 4 = 16384 bytes; with them the tool can render and start
    // placing its files.
    tool.feed(Bytes(input.rgba.begin() + 8192, input.rgba.end()));
    const vwtest::Outcome o = tool.wait();

    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("cannot write " + pathIn("frames", frameName(3))), std::string::npos)
        << o.err;
    EXPECT_EQ(contents(), before) << "the earlier sheet and frames, exactly";
    // Frame 2 did not exist before and must be missing again: undoing the run means removing new
    // files as well as restoring old ones. The folder in the way stays.
    EXPECT_EQ(listing(), (std::set<std::string>{"in.png", "sheet.png", "frames",
                                                "frames/" + frameName(0), "frames/" + frameName(1),
                                                "frames/" + frameName(3),
                                                "frames/" + frameName(3) + "/in-the-way"}));
}

#if !defined(_WIN32)
// A link where the old fixed temporary name was, and the output itself a
// link: neither target is written.
TEST_F(Outputs, PlantedLinksAreNeverFollowed) {
    save(patterned(4, 4), Format::Png, "in.png");
    // Both links point to this file, so writing through either would change its content.
    writeFile(at("victim"), "keep", 4);
    fs::create_symlink("victim", dir_ / "sheet.png.part");
    fs::create_symlink("victim", dir_ / "linked.png");
    expectDone(run({at("in.png"), "--sheet", at("sheet.png")}));
    expectDone(run({at("in.png"), "--sheet", at("linked.png")}));
    EXPECT_EQ(readFile(at("victim")), (Bytes{'k', 'e', 'e', 'p'}));
    // The link is not an output of the run, so it must still be there and still be a link.
    EXPECT_TRUE(fs::is_symlink(dir_ / "sheet.png.part"));
    EXPECT_EQ(fs::symlink_status(dir_ / "linked.png").type(), fs::file_type::regular)
        << "the link itself is replaced";
    // The new file must be a real picture of the expected width, not just any regular file.
    EXPECT_EQ(load("linked.png").width, load("sheet.png").width);
}

struct StopCase {
    const char* name;
    int signal;
    bool whileReading;  // else while writing frames
};

std::ostream& operator<<(std::ostream& os, const StopCase& c) { return os << c.name; }

class Stops : public Outputs, public ::testing::WithParamInterface<StopCase> {};

// Interrupted while it waits for its input or while it writes frames, the
// tool removes its temporary files and ends as the signal would.
TEST_P(Stops, LeaveEarlierOutputsAndNoTemporaryFiles) {
    const StopCase& c = GetParam();
    earlierRun();
    // The duration of 400 seconds at 25 fps makes 10001 frames, which leaves plenty of time for
    // the signal to arrive while they are being written.
    save(patterned(64, 64), Format::Png, "big.png");
    const auto before = contents();
    const auto kindsBefore = kinds();
    vwtest::Child tool(toolPath(),
                       {c.whileReading ? "-" : at("big.png"), "--sheet", at("sheet.png"),
                        "--frames", at("frames"), "--duration", "400", "--fps", "25"},
                       setup(c.whileReading));
    // The signal is sent only once there is a temporary file to clean up. While reading, it is the
    // sheet's, in the test's own folder; nothing is fed, so the tool stays there. While writing,
    // it is a frame's.
    ASSERT_TRUE(temporaryAppears(c.whileReading ? "." : "frames"));
    tool.signal(c.signal);
    const vwtest::Outcome o = tool.wait();
    // 128 plus the signal's number, as shells report it: 130 for SIGINT and 143 for SIGTERM.
    EXPECT_EQ(o.status, 128 + c.signal) << o.err;
    // The kinds show any temporary or new file, and the contents below show any old one that was
    // changed.
    EXPECT_EQ(kinds(), kindsBefore);
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(RenderTool, Stops,
                         ::testing::Values(StopCase{"InterruptWhileWriting", SIGINT, false},
                                           StopCase{"TerminateWhileWriting", SIGTERM, false},
                                           StopCase{"InterruptWhileReading", SIGINT, true},
                                           StopCase{"TerminateWhileReading", SIGTERM, true}),
                         caseName);

// A stream that never ends is read only as far as its first bytes decide.
TEST_F(Outputs, EndlessInputIsReadOnlyAsFarAsItsHeaderAllows) {
    // The first 33 bytes are the 8-byte signature and the 25-byte header chunk, enough to tell the
    // size and so how long such a file can be. The other case sends no header, and zeros begin
    // none of the known formats.
    const Bytes png = vwrender::encodePicture(vwrender::view(patterned(4, 3)), Format::Png);
    const struct {
        Bytes head;
        const char* message;
    } cases[] = {{Bytes(), "standard input: not a PNG, JPEG, BMP or TGA image"},
                 {Bytes(png.begin(), png.begin() + 33), "bytes, more than any 4x3 PNG holds"}};
    for (const auto& c : cases) {
        vwtest::Child tool(toolPath(), {"-", "--raw"}, setup(true));
        tool.feed(c.head);
        const Bytes zeros(1 << 20, 0);
        std::size_t fed = 0;
        // Feeds up to 256 MiB in pieces of 1 MiB. feed() returns false once the tool no longer
        // reads; if that does not happen, the loop ends at its limit and the check on `fed` below
        // fails.
        for (; fed < (std::size_t{256} << 20); fed += zeros.size()) {
            if (!tool.feed(zeros)) break;
        }
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_LT(fed, std::size_t{256} << 20) << "it read on past its bound";
    }
}
#endif

// Earlier frames of the tool's naming beyond this run's are removed; other
// files of the folder are not.
TEST_F(Outputs, ShorterRunLeavesOnlyItsOwnFrames) {
    save(patterned(4, 4), Format::Png, "in.png");
    // Leaves frames 0 .. 5, of which the next run, with two frames, must remove 2 .. 5.
    expectDone(run({at("in.png"), "--frames", at("frames"), "--duration", "0.5", "--fps", "10"}));
    // Five digits with leading zeros still count as the tool's naming, so this file goes, while
    // frame-1.png has too few digits and stays.
    writeFile(at("frames/frame-00009.png"), "old", 3);
    writeFile(at("frames/frame-1.png"), "mine", 4);
    writeFile(at("frames/notes.txt"), "mine", 4);
    // Has a frame's name but is a folder, so it must survive both shorter runs.
    fs::create_directory(dir_ / "frames" / "frame-0007.png");
    expectDone(run({at("in.png"), "--frames", at("frames"), "--duration", "0.1", "--fps", "10"}));
    EXPECT_EQ(frameFiles("frames"), (std::set<std::string>{frameName(0), frameName(1),
                                                           "frame-0007.png", "frame-1.png",
                                                           "notes.txt"}));
    // A single frame is a clip of one: frame 1 from the run before must go as well.
    expectDone(run({at("in.png"), "--frames", at("frames"), "--time", "0.05"}));
    EXPECT_EQ(frameFiles("frames"), (std::set<std::string>{frameName(0), "frame-0007.png",
                                                           "frame-1.png", "notes.txt"}));
}

// Runs onto one sheet and one frames folder at once all succeed, and each
// file is one run's whole file.
TEST_F(Outputs, ConcurrentRunsEachPlaceWholeFiles) {
    constexpr int kRuns = 16;
    std::vector<std::set<Bytes>> expected(6);  // the sheet, then frames 0 .. 4
    std::vector<std::string> inputs;
    for (int r = 0; r < kRuns; ++r) {
        // A seed per run makes every picture different, so a file mixed from two runs matches none
        // of the expected ones.
        inputs.push_back(save(patterned(48, 32, 100 + r), Format::Png, "in" + std::to_string(r) + ".png"));
        const std::string own = "own" + std::to_string(r);
        // Each run is first made alone. Its files are the reference, compared byte for byte, so
        // this relies on equal input giving equal files.
        expectDone(run({inputs.back(), "--sheet", at(own + ".png"), "--frames", at(own),
                        "--duration", "0.4", "--fps", "10"}));
        expected[0].insert(readFile(at(own + ".png")));
        for (int i = 0; i < 5; ++i) {
            expected[1 + i].insert(readFile(at(own + "/" + frameName(i))));
        }
    }
    // Held by pointer, so that a Child is neither copied nor moved while the vector grows.
    std::vector<std::unique_ptr<vwtest::Child>> tools;
    for (int r = 0; r < kRuns; ++r) {
        tools.push_back(std::make_unique<vwtest::Child>(
            toolPath(),
            std::vector<std::string>{inputs[r], "--sheet", at("shared.png"), "--frames",
                                     at("shared"), "--duration", "0.4", "--fps", "10"},
            setup()));
    }
    // The waiting starts only after all 16 have been started; waiting inside the loop above would
    // run them one after another.
    for (auto& t : tools) {
        const vwtest::Outcome o = t->wait();
        EXPECT_EQ(o.status, 0) << o.err;
    }
    // Any run may be the last to place a file, so each file is looked up among all 16 results. The
    // sheet and the frames need not come from the same run.
    EXPECT_EQ(expected[0].count(readFile(at("shared.png"))), 1u) << "the sheet";
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[1 + i].count(readFile(at("shared/" + frameName(i)))), 1u) << i;
        names.insert(frameName(i));
    }
    EXPECT_EQ(frameFiles("shared"), names) << "no temporary file left";
    // The sheet's temporary files lie beside it in the test's folder, which the check of the
    // frames folder does not reach.
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

// The longest name the system allows is a legal output name; so are names
// in any script.
TEST_F(Outputs, LongAndNonAsciiNames) {
    // 254 characters, so a temporary name made by adding an ending such as ".part" to it would be
    // over the usual limit of 255.
    const std::string longName = std::string(250, 'n') + ".png";
    save(patterned(4, 4), Format::Png, "in.png");
    expectDone(run({at("in.png"), "--sheet", at(longName)}));
    EXPECT_EQ(load(longName).width, vwrender::layoutSheet(4, 4, 6, 3, 320).width);

    // Spelled as UTF-8 bytes, so the names do not depend on the character set the compiler
    // assumes.
    const std::string in = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.png";    // 日本語.png
    const std::string out = "\xE5\x87\xBA\xE5\x8A\x9B.png";               // 出力.png
    std::error_code ec;
    // The form with an error code does not throw, so that a file system unable to hold the name
    // can be told from a failure of the tool.
    fs::copy_file(dir_ / "in.png", dir_ / fs::u8path(in), ec);
#if defined(_WIN32)
    // Wine stores a name on the Unix side in the locale's charset, so without
    // a UTF-8 locale no program can make this file; Windows always can.
    if (ec) GTEST_SKIP() << "the file system cannot hold " << in << ": " << ec.message();
    // Nor can a Wine without one remove it: a later run in another locale
    // would never get past clearing this folder.
    struct RemoveAfter {
        fs::path dir;
        // Runs however the test ends, also when a failed assertion returns early. It takes an
        // error code because a destructor must not throw.
        ~RemoveAfter() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removeAfter{dir_};
#endif
    ASSERT_FALSE(ec) << ec.message();
    vwtest::Child tool(toolPath(), {pathIn(".", in), "--sheet", pathIn(".", out)}, setup());
    const vwtest::Outcome o = tool.wait();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / fs::u8path(out)));
}

// An encoder that quits early: the frames meet a closed pipe.
TEST_F(Outputs, RawIntoAClosedPipeFails) {
    save(patterned(64, 64), Format::Png, "in.png");
    vwtest::ChildSetup s = setup();
    s.closedOutput = true;
    vwtest::Child tool(toolPath(), {at("in.png"), "--raw", "--duration", "2"}, s);
    const vwtest::Outcome o = tool.wait();
    // On POSIX systems writing to such a pipe raises SIGPIPE, which by default ends a program
    // without a word. A status of 1 with a message shows that the tool gets the error from the
    // write itself.
    EXPECT_EQ(o.status, 1) << o.err;
#if defined(_WIN32)
    EXPECT_NE(o.err.find("cannot write standard output: the reader closed the pipe"),
              std::string::npos) << o.err;
#else
    EXPECT_NE(o.err.find("cannot write standard output: Broken pipe"), std::string::npos) << o.err;
#endif
}

#if !defined(_WIN32)
TEST_F(Outputs, HelpIntoAFullDeviceFails) {
    for (const std::string& program : {toolPath(), std::string(VEILWASH_TESTCARD_TOOL)}) {
        vwtest::ChildSetup s = setup();
        // Opening this device works, but each write fails as if the disk were full. A short help
        // text may stay in a buffer until it is flushed, so the failure can come as late as that
        // flush.
        s.outputFile = "/dev/full";
        vwtest::Child tool(program, {"--help"}, s);
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, 1) << program;
        EXPECT_NE(o.err.find("cannot write standard output"), std::string::npos) << o.err;
    }
}

// The test card is written the same way: a FIFO or folder in its place is refused.
TEST_F(Outputs, TestCardRefusesAnythingButAFile) {
    mkfifo(at("fifo").c_str(), 0644);
    fs::create_directory(dir_ / "adir");
    const auto before = kinds();
    for (const char* name : {"fifo", "adir"}) {
        // Opening a FIFO for writing waits for a reader, and there is none here, so the kind has
        // to be checked before the file is opened.
        vwtest::Child tool(VEILWASH_TESTCARD_TOOL, {at(name)}, setup());
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_NE(o.err.find("cannot write " + at(name) + ": it is a"), std::string::npos) << o.err;
    }
    // Contents cannot be compared here, as reading the FIFO would wait. What matters is that
    // neither was replaced by a regular file.
    EXPECT_EQ(kinds(), before);
}
#endif

// ---------------------------------------------------------------------------
// Help and progress

TEST_F(RenderTool, HelpListsEveryOptionWithItsDefault) {
    // Help is a success: status 0 and the text on standard output, so that it can be piped.
    const vwtest::Outcome o = run({"--help"});
    expectDone(o);
    for (const char* text :
         {"--fade in|out", "(default: in)", "--alpha", "--duration SECONDS", "(default: 2)",
          "--fps N", "(default: 25)", "--time T", "--param NAME=VALUE", "--size WxH",
          "--module PATH", "--frames DIR", "--sheet FILE.png", "--raw", "--sheet-frames N",
          "(default: 6)", "--columns N", "(default: 3)", "--tile-size PX", "(default: 320)",
          "--quiet", "--help", "PNG, JPEG, BMP or TGA", "Exit status"}) {
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
    }
#if defined(_WIN32)
    EXPECT_NE(o.out.find("veilwash.dll"), std::string::npos);
#else
    EXPECT_NE(o.out.find("libveilwash.so"), std::string::npos);
#endif
}

#if !defined(_WIN32)
TEST_F(RenderTool, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    save(patterned(4, 4), Format::Png, "in.png");
    // One second at the default 25 fps: frames 0 .. 25, which is why 26 are expected.
    const std::vector<std::string> clip = {at("in.png"), "--frames", at("frames"), "--duration", "1"};

    const vwtest::Outcome shown = vwtest::runOnTerminal(toolPath(), clip, (io_ / "tty").string());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("\rveilwash-render ["), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("26/26 frames"), std::string::npos) << shown.err;
    // Ending on a carriage return leaves the cursor at the start of the line, ready for whatever
    // the terminal prints next.
    EXPECT_EQ(shown.err.back(), '\r') << "the bar is cleared at the end";
    EXPECT_EQ(frameFiles("frames").size(), 26u);

    std::vector<std::string> quiet = clip;
    quiet.push_back("--quiet");
    const vwtest::Outcome hushed = vwtest::runOnTerminal(toolPath(), quiet, (io_ / "tty").string());
    EXPECT_EQ(hushed.status, 0);
    EXPECT_EQ(hushed.err, "");

    // Still a terminal and without --quiet, so the missing bar is due to the single frame alone.
    const vwtest::Outcome single = vwtest::runOnTerminal(
        toolPath(), {at("in.png"), "--time", "1", "--raw"}, (io_ / "tty").string());
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.err, "") << "one frame needs no bar";
}
#endif

// ---------------------------------------------------------------------------
// Errors

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@name" is a file in the test's folder
    const char* input;              // standard input, a file in the folder
    // 2 for wrong usage, 1 for a run that failed.
    int status;
    // Has to appear somewhere in the output, not be all of it. An "@name" in it is replaced by the
    // path when the same text is among the arguments.
    const char* message;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

class Errors : public RenderTool, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        // Must come first: it empties and creates the folder that everything below is written
        // into.
        RenderTool::SetUp();
        const Bytes png = vwrender::encodePicture(vwrender::view(patterned(4, 3)), Format::Png);
        writeFile(at("in.png"), png);
        // Cuts off the 12-byte end chunk and 8 bytes of what comes before it, so the header is
        // intact and decoding fails later.
        writeFile(at("cut.png"), Bytes(png.begin(), png.end() - 20));
        writeFile(at("notes.txt"), "not a picture\n", 14);
        // An earlier output. It and the frame in old-frames hold "old", which the test expects to
        // find unchanged after every failure.
        writeFile(at("keep.png"), "old", 3);
        fs::create_directory(dir_ / "old-frames");
        writeFile(at("old-frames/" + frameName(0)), "old", 3);
        writeFile(at("afile"), "x", 1);
        writeFile(at("big.bmp"), bmpHeader(40000, 30000));
        writeFile(at("empty.bmp"), bmpHeader(0, 5));
        writeFile(at("huge.png"), pngHeader(100000, 100000));
        writeFile(at("huffman.jpg"), jpegWithHuffmanCounts(255));
        // One 2x2 frame is 2 * 2 * 4 = 16 bytes; 12 is too short for it and 17 is one too long.
        writeFile(at("short.rgba"), Bytes(12, 1));
        writeFile(at("long.rgba"), Bytes(17, 1));
        fs::create_directory(dir_ / "adir");
        // Picks the machine this build is not: a program with 4-byte pointers gets the 64-bit DLL,
        // any other the 32-bit one.
        writeFile(at("other.dll"), peHeader(sizeof(void*) == 4 ? 0x8664 : 0x014c));
#if !defined(_WIN32)
        mkfifo(at("fifo").c_str(), 0644);
        fs::create_directory(dir_ / "fifo-frames");
        // Sits at frame 1 and not at 0, so the run must notice it before it places frame 0.
        mkfifo(at("fifo-frames/" + frameName(1)).c_str(), 0644);
        // Its target is not created by any test here, so the link stays dangling.
        fs::create_directory_symlink("nowhere", dir_ / "dangling");
        // /dev/full's own numbers; only root may make it, others skip that case.
        mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 7));
#endif
    }

    // The 54-byte header of a 24-bit BMP, without its pixels.
    static Bytes bmpHeader(std::uint32_t width, std::uint32_t height) {
        Bytes b = {'B', 'M'};
        // Appends the low byte first, as BMP wants: le(40, 4) adds 40, 0, 0, 0.
        auto le = [&b](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        // File size, a reserved field and the offset of the pixels. For 40000x30000 the size is
        // 3600000054, which still fits into 32 bits. Rows are counted without padding, which is
        // right while width * 3 is a multiple of 4.
        le(54 + width * height * 3, 4), le(0, 4), le(54, 4);
        // Size of the second header, width, height, one plane and 24 bits per pixel. With the six
        // zero fields that follow, the total comes to 14 + 40 = 54 bytes.
        le(40, 4), le(width, 4), le(height, 4), le(1, 2), le(24, 2);
        for (int i = 0; i < 6; ++i) le(0, 4);
        return b;
    }

    // The start of a Windows DLL built for `machine`.
    static Bytes peHeader(std::uint16_t machine) {
        Bytes b(512, 0);
        // The four bytes at offset 60 say where the PE header starts, here at 64. Its signature is
        // "PE" and two zeros, which the buffer already holds, and the machine follows at 68, low
        // byte first.
        b[0] = 'M', b[1] = 'Z', b[60] = 64;
        b[64] = 'P', b[65] = 'E';
        b[68] = static_cast<std::uint8_t>(machine), b[69] = static_cast<std::uint8_t>(machine >> 8);
        return b;
    }

    // A PNG signature and header chunk claiming width x height, no pixels.
    static Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
        Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        // PNG numbers are stored high byte first, the reverse of the BMP header above: 100000
        // becomes 0, 1, 0x86, 0xA0.
        for (std::uint32_t v : {width, height}) {
            for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // RGBA, 8 bits; CRC left at 0
        return b;
    }

    // An 8x8 grey JPEG whose Huffman table gives `count` codes of every
    // length, far more than the 256 a table can hold.
    static Bytes jpegWithHuffmanCounts(std::uint8_t count) {
        // The segment lengths count their own two bytes: 11 for the frame header; 35 for the
        // table, made of the length, the table's number, 16 counts and 16 symbols.
        Bytes b = {0xFF, 0xD8,
                   0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0,  // frame: 8x8, one component
                   0xFF, 0xC4, 0, 19 + 16, 0x00};                    // DC table 0
        // One count for each code length from 1 to 16. With 255 they claim 16 * 255 = 4080 codes.
        b.insert(b.end(), 16, count);
        b.insert(b.end(), 16, 0);  // the first symbols; the rest is missing
        // A complete scan header and the end marker, so that the table is what is wrong with the
        // file.
        b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0, 0, 0xFF, 0xD9});
        return b;
    }

    std::string resolve(const std::string& arg) const {
        if (arg == "@stub") return stubModulePath();
        // "@in.png" becomes the path of in.png in the test's folder. Options, "-" and a lone "@"
        // pass unchanged.
        return arg.size() > 1 && arg[0] == '@' ? at(arg.substr(1)) : arg;
    }
};

TEST_P(Errors, ExitWithStatusAndOneLineAndWriteNothing) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        args.push_back(resolve(a));
        std::error_code ec;
        // Skips a case only for the special files that the system or the user's rights may not
        // allow. Other missing names, such as "@missing.png", are missing on purpose.
        // symlink_status is used so that a dangling link counts as present.
        if (a[0] == '@' && a != "@stub" && fs::symlink_status(args.back(), ec).type() ==
                                                 fs::file_type::not_found &&
            (a == "@device" || a == "@fifo" || a == "@dangling" || a == "@fifo-frames")) {
            GTEST_SKIP() << a << " cannot be made here";
        }
    }
    // Taken after SetUp has made the files, so any difference afterwards comes from the tool.
    const auto before = kinds();
    const vwtest::Outcome o = run(args, c.input[0] != '\0' ? at(c.input) : "");

    EXPECT_EQ(o.status, c.status) << o.err;
    std::string message = c.message;
    for (const std::string& a : c.args) {  // messages name files as given
        const std::size_t p = message.find(a);
        // Turns the expected text into what the tool prints: "cannot open @missing.png" gets the
        // full path that was passed to it.
        if (a[0] == '@' && p != std::string::npos) message.replace(p, a.size(), resolve(a));
    }
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with the program's name.
    EXPECT_EQ(o.err.rfind("veilwash-render: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
    // Exactly one newline, and the check below puts it at the end, so the message is a single
    // complete line.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.back(), '\n');
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(kinds(), before) << "no file left behind, none removed or replaced";
    // kinds() does not notice a file that was overwritten by another regular file, so the contents
    // of the two older outputs are read as well.
    for (const char* kept : {"keep.png", "old-frames/frame-0000.png"}) {
        EXPECT_EQ(readFile(at(kept)), (Bytes{'o', 'l', 'd'})) << kept;
    }
}

// Each entry becomes a test of its own. A file named with "@" must be made in SetUp unless its
// absence is the point of the case. Some numbers are chosen for their edge: 4294967296 is 2^32 and
// would wrap to 0 in 32 bits, and 100000 seconds at 100 fps come to 10000001 frames, over the
// limit of 1000000.
const ErrorCase kErrors[] = {
    // Wrong usage: 2.
    {"NoArguments", {}, "", 2, "no input"},
    {"NoOutput", {"@in.png"}, "", 2, "nothing to write"},
    {"UnknownOption", {"@in.png", "--raw", "--colour"}, "", 2, "unknown option '--colour'"},
    {"MissingValue", {"@in.png", "--raw", "--fps"}, "", 2, "--fps needs a value"},
    {"TwoInputs", {"@in.png", "@notes.txt", "--raw"}, "", 2, "more than one input"},
    {"FpsNotANumber", {"@in.png", "--raw", "--fps", "fast"}, "", 2, "--fps: not a number: 'fast'"},
    {"FpsWithDecimalComma", {"@in.png", "--raw", "--fps", "12,5"}, "", 2, "--fps: not a number"},
    {"FpsZero", {"@in.png", "--raw", "--fps", "0"}, "", 2, "--fps must be greater than 0"},
    {"DurationNegative", {"@in.png", "--raw", "--duration", "-2"}, "", 2,
     "--duration must be greater than 0"},
    {"DurationBeyondDouble", {"@in.png", "--raw", "--duration", "1e999"}, "", 2,
     "--duration: not a number"},
    {"TimeNotANumber", {"@in.png", "--raw", "--time", "soon"}, "", 2, "--time: not a number"},
    {"SizeWithoutHeight", {"-", "--raw", "--size", "640"}, "", 2, "--size wants WIDTHxHEIGHT"},
    {"SizeZero", {"-", "--raw", "--size", "0x5"}, "", 2, "--size wants WIDTHxHEIGHT"},
    {"SizeBeyond32Bits", {"-", "--raw", "--size", "4294967296x1"}, "", 2, "--size wants"},
    {"FadeSideways", {"@in.png", "--raw", "--fade", "sideways"}, "", 2,
     "--fade must be 'in' or 'out'"},
    {"ParamWithoutValue", {"@in.png", "--raw", "--param", "duration"}, "", 2,
     "--param wants NAME=VALUE"},
    {"FlagWithValue", {"@in.png", "--raw", "--alpha=yes"}, "", 2, "--alpha takes no value"},
    {"SheetFramesZero", {"@in.png", "--sheet", "@s.png", "--sheet-frames", "0"}, "", 2,
     "--sheet-frames: not a whole number"},
    {"TooManyFrames", {"@in.png", "--raw", "--duration", "100000", "--fps", "100"}, "", 2,
     "more than 1000000 frames"},
    // Failures: 1.
    {"InputMissing", {"@missing.png", "--raw"}, "", 1, "cannot open @missing.png"},
    {"InputNotAPicture", {"@notes.txt", "--raw"}, "", 1,
     "@notes.txt: not a PNG, JPEG, BMP or TGA image"},
    {"InputCutShort", {"@cut.png", "--raw"}, "", 1, "cannot decode @cut.png"},
    {"PictureTooLargeForTheModule", {"@big.bmp", "--raw"}, "", 1,
     "@big.bmp: 40000x30000 pixels is too large for the module"},
    {"PngHeaderTooLargeForTheModule", {"@huge.png", "--raw"}, "", 1,
     "@huge.png: 100000x100000 pixels is too large for the module"},
    {"PictureWithNoPixels", {"@empty.bmp", "--raw"}, "", 1,
     "@empty.bmp: the picture is 0x5 pixels: nothing to fade"},
    {"JpegHuffmanTableOverflows", {"@huffman.jpg", "--raw"}, "", 1,
     "cannot decode @huffman.jpg: "},
    {"RawTooLargeForTheModule", {"-", "--size", "32768x32768", "--raw"}, "", 1,
     "standard input: 32768x32768 pixels is too large for the module"},
    {"RawTooShort", {"@short.rgba", "--size", "2x2", "--raw"}, "", 1,
     "@short.rgba holds 12 bytes, but one 2x2 RGBA frame is 16"},
    {"RawTooLong", {"-", "--size", "2x2", "--raw"}, "long.rgba", 1,
     "standard input holds more than one 2x2 RGBA frame"},
    {"ModuleMissing", {"@in.png", "--raw", "--module", "@nowhere/veilwash.mod"}, "", 1,
     "cannot load module @nowhere/veilwash.mod: "},
    {"ModuleNotALibrary", {"@in.png", "--raw", "--module", "@notes.txt"}, "", 1,
     "cannot load module @notes.txt: "},
    {"ModuleLacksAnEntryPoint", {"@in.png", "--raw", "--module", "@stub"}, "", 1,
     "lacks the entry point mfilter_nextFrame"},
    {"ModuleRefusesTheImage", {"@in.png", "--sheet", "@keep.png", "--param", "width=3"}, "", 1,
     "the module refused the image: veilwash: input image has other dimensions than previous "
     "settings"},
    {"SheetCannotBeWritten", {"@in.png", "--frames", "@frames", "--sheet", "@nowhere/s.png"}, "",
     1, "cannot write @nowhere/s.png"},
    {"FailureKeepsOlderFrames",
     {"@in.png", "--frames", "@old-frames", "--sheet", "@nowhere/s.png"}, "", 1,
     "cannot write @nowhere/s.png"},
    {"FramesOntoAFile", {"@in.png", "--frames", "@afile"}, "", 1,
     "cannot write frames into @afile: it is not a folder"},
    // Outputs that exist as anything but a regular file stay as they are.
    {"SheetOntoAFolder", {"@in.png", "--frames", "@old-frames", "--sheet", "@adir"}, "", 1,
     "cannot write @adir: it is a folder"},
    {"SheetOntoADevice", {"@in.png", "--sheet", "@device"}, "", 1,
     "cannot write @device: it is a device, not a regular file (a stream is written with --raw)"},
    {"SheetOntoAFifo", {"@in.png", "--frames", "@old-frames", "--sheet", "@fifo"}, "", 1,
     "cannot write @fifo: it is a FIFO, not a regular file"},
    {"FrameOntoAFifo", {"@in.png", "--frames", "@fifo-frames", "--duration", "0.2"}, "", 1,
     "frame-0001.png: it is a FIFO, not a regular file"},
    {"FramesIntoADanglingLink", {"@in.png", "--frames", "@dangling"}, "", 1,
     "cannot write frames into @dangling: it is a symbolic link to a folder that does not exist"},
    {"InputIsAFolder", {"@adir", "--raw"}, "", 1, "cannot read @adir: it is a folder"},
#if defined(_WIN32)
    {"ModuleForAnotherMachine", {"@in.png", "--raw", "--module", "@other.dll"}, "", 1,
     sizeof(void*) == 4 ? "cannot load module @other.dll: a DLL for 64-bit x86-64, and this "
                          "program is 32-bit x86"
                        : "cannot load module @other.dll: a DLL for 32-bit x86, and this "
                          "program is 64-bit x86-64"},
#endif
};

INSTANTIATE_TEST_SUITE_P(RenderTool, Errors, ::testing::ValuesIn(kErrors),
                         caseName);

}  // namespace
