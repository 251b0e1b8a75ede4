// veilwash-render's frames are the module's own frames at the same times,
// from pictures, raw input and single times.
#include "render_tool.h"

namespace {

using namespace rendertest;

// Checks the tool's pixels against reference frames from the module at the same times. A ToolFade
// carries each number twice, as text for the command line and as a value for the reference, so
// spellings such as 2e-1 are tested as well. Clips covers whole clips from PNG files; the other
// tests cover JPEG, raw frames and single times.
struct ClipCase {
    const char* name;
    Format format;
    const char* file;
    ToolFade fade;
};

std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }

class Clips : public RenderTool, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clips, FramesAreTheModulesFramesAtTheSameTimes) {
    const ClipCase& c = GetParam();
    const Image input = patterned(5, 3);
    save(input, c.format, c.file);
    // Checked before the run: if saving changed a pixel, every later mismatch would look like the
    // tool's.
    ASSERT_EQ(load(c.file).rgba, input.rgba) << "a lossless format keeps every byte";

    std::vector<std::string> args = {at(c.file), "--frames", at("frames")};
    for (const std::string& a : fadeArgs(c.fade)) {
        args.push_back(a);
    }
    expectDone(run(args));
    expectFrames("frames", input, c.fade);
}

INSTANTIATE_TEST_SUITE_P(
    RenderTool, Clips,
    ::testing::Values(
        ClipCase{"PngFadeIn", Format::Png, "in.png", {true, false, "0.4", 0.4, "10", 10}},
        ClipCase{"PngAlphaFadeOut", Format::Png, "in.png", {false, true, "0.4", 0.4, "10", 10}},
        ClipCase{"PngFadeOutWholeSeconds", Format::Png, "in.png", {false, false, "1", 1, "4", 4}},
        ClipCase{"PngAlphaFadeIn", Format::Png, "in.png", {true, true, "0.3", 0.3, "10", 10}},
        // 0.29 * 100 rounds below 29, yet frame 29 lies at 0.29 exactly.
        ClipCase{"ProductBelowAWholeNumber",
                 Format::Png,
                 "in.png",
                 {true, false, "0.29", 0.29, "100", 100}},
        ClipCase{
            "FractionalFps", Format::Png, "in.png", {false, false, "0.1", 0.1, "29.97", 29.97}},
        ClipCase{"ExponentNotation", Format::Png, "in.png", {true, true, "2e-1", 0.2, "1.5e1", 15}},
        // The module must get this duration to its last bit: the last frame
        // is then the input itself, and any rounding of the text shows.
        ClipCase{"DurationToTheLastDigit",
                 Format::Png,
                 "in.png",
                 {true, false, "0.6666666666666666", 2.0 / 3.0, "3", 3}}),
    caseName);

TEST_F(RenderTool, JpegIsFadedAsDecoded) {
    const Image card = vwrender::makeTestCard(16, 9);
    save(card, Format::Jpeg, "card.jpg");
    // JPEG is lossy, so the reference starts from the file as decoded, not from the card that was
    // saved.
    const Image decoded = load("card.jpg");
    ASSERT_EQ(decoded.width, 16);
    ASSERT_EQ(decoded.height, 9);
    const ToolFade f{true, false, "0.2", 0.2, "10", 10};
    std::vector<std::string> args = {at("card.jpg"), "--frames", at("frames")};
    for (const std::string& a : fadeArgs(f)) {
        args.push_back(a);
    }
    expectDone(run(args));
    expectFrames("frames", decoded, f);
}

TEST_F(RenderTool, RawFramesInAndOut) {
    const Image input = patterned(5, 3, 11);
    writeFile(at("in.rgba"), input.rgba);
    const ToolFade f{false, false, "0.2", 0.2, "10", 10};
    Bytes clip;
    for (int i = 0; i < clipFrames(f); ++i) {
        // Here 0.2 s at 10 fps makes three frames, at 0, 0.1 and 0.2 s; each is 5 * 3 * 4 = 60
        // bytes, so clip grows to 180 bytes with nothing between the frames.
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
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), clip);
    expectFrames("frames", input, f);

    // From a file.
    args[0] = at("in.rgba");
    const vwtest::Outcome fromFile = run(args);
    expectDone(fromFile);
    // The piped output has already been compared with the module's frames, so equality here covers
    // both.
    EXPECT_EQ(fromFile.out, piped.out);
}

TEST_F(RenderTool, OneFrameAtAnyTime) {
    const Image input = patterned(4, 2);
    save(input, Format::Png, "in.png");
    const ToolFade f{true, false, "2", 2.0, "25", 25};
    // Past the end the module saturates, before the start it gives 0.
    for (const char* time : {"0", "0.7", "1.04", "2", "3", "-1"}) {
        // The -1 must be taken as the value of --time although it starts with a dash.
        const vwtest::Outcome o = run({at("in.png"), "--time", time, "--duration", "2", "--raw"});
        expectDone(o);
        EXPECT_EQ(Bytes(o.out.begin(), o.out.end()), moduleFrame(input, f, std::stod(time)))
            << "--time " << time;
    }
    expectDone(run({at("in.png"), "--time", "0.5", "--frames", at("one")}));
    // A single time is written as frame 0 whatever its place in the clip, and comparing the whole
    // set rejects any further frame file.
    EXPECT_EQ(frameFiles("one"), std::set<std::string>{frameName(0)});
    EXPECT_EQ(load("one/" + frameName(0)).rgba, moduleFrame(input, f, 0.5));
}

}  // namespace
