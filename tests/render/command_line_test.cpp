// The command line: module parameters, help and the progress bar.
#include "render_tool.h"

namespace {

using namespace rendertest;

// Runs the built tool as a user would and judges it by its exit, its printed text and the pictures
// it leaves. The parameter cases compare each written frame with a reference made from the
// settings the case should end up with. The other tests check the help and version text, the size
// of a sheet taken from a very long clip and, off Windows, when the progress bar shows on a
// terminal. Where a test needs a picture it saves one first, then runs the tool and reads back the
// results.
struct ParamCase {
    const char* name;
    std::vector<std::string> args;
    ToolFade expected;  // what the module must have rendered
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
                                     "--duration", "0.4",      "--fps",      "10"};
    // Appended last so that a parameter can contradict an option before it: FadeDirection sends
    // --fade in, then fadein=false, and the latter must win.
    args.insert(args.end(), c.args.begin(), c.args.end());
    expectDone(run(args));
    // Counted from the options, not from the case: ModuleDuration stretches the module's fade to 4
    // seconds, but the clip keeps the length given by 0.4 seconds at 10 fps. Its frame 1, at 0.1
    // s, is then a fortieth of the way through the fade instead of a quarter.
    const int n = clipFrames(ToolFade{true, false, "0.4", 0.4, "10", 10});
    ASSERT_EQ(frameFiles("frames").size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(load("frames/" + frameName(i)).rgba, moduleFrame(input, c.expected, i / 10.0))
            << "frame " << i;
    }
}

// FadeTarget joins option and value with an equals sign, so only the first one may split the
// argument. LastOneWins would fade out if the earlier of its two values counted.
INSTANTIATE_TEST_SUITE_P(
    RenderTool, Params,
    ::testing::Values(
        ParamCase{
            "FadeDirection", {"--param", "fadein=false"}, {false, false, "0.4", 0.4, "10", 10}},
        ParamCase{"FadeTarget", {"--param=alphafade=true"}, {true, true, "0.4", 0.4, "10", 10}},
        ParamCase{"ModuleDuration", {"--param", "duration=4"}, {true, false, "4", 4, "10", 10}},
        ParamCase{"LastOneWins",
                  {"--param", "fadein=false", "--param", "fadein=true"},
                  {true, false, "0.4", 0.4, "10", 10}},
        ParamCase{"DurationWithExponent",
                  {"--param", "duration=0.4e0"},
                  {true, false, "0.4", 0.4, "10", 10}}),
    caseName);

TEST_F(RenderTool, HelpListsEveryOptionWithItsDefault) {
    const vwtest::Outcome o = run({"--help"});
    expectDone(o);
    for (const char* text : {"--fade in|out",
                             "(default: in)",
                             "--alpha",
                             "--duration SECONDS",
                             "(default: 2)",
                             "--fps N",
                             "(default: 25)",
                             "--time T",
                             "--param NAME=VALUE",
                             "--size WxH",
                             "--module PATH",
                             "--frames DIR",
                             "--sheet FILE.png",
                             "--raw",
                             "--sheet-frames N",
                             "(default: 6)",
                             "--columns N",
                             "(default: 3)",
                             "--tile-size PX",
                             "(default: 320)",
                             "--quiet",
                             "--help",
                             "PNG or JPEG",
                             "Exit status"}) {
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
    }
#if defined(_WIN32)
    EXPECT_NE(o.out.find("veilwash.dll"), std::string::npos);
#else
    EXPECT_NE(o.out.find("libveilwash.so"), std::string::npos);
#endif
    // Each under its heading: the limit is the input's.
    EXPECT_LT(o.out.find("Input:"), o.out.find("--max-pixels N"));
    // A missing option gives npos, the largest size, so this comparison fails then too.
    EXPECT_LT(o.out.find("--max-pixels N"), o.out.find("Output, at least one:"));
}

#if !defined(_WIN32)
// The default module lies in the tool's own folder, whose name may hold
// anything: --help shows it escaped, as messages show names.
TEST_F(RenderTool, HelpShowsTheToolsFolderEscaped) {
    const fs::path folder = fs::absolute(dir_ / "tools\n\\n\x1b[7m");
    fs::create_directory(folder);
    // Only the program is copied, with no module beside it, so --help has to name the default path
    // without loading anything from it.
    fs::copy_file(toolPath(), folder / "veilwash-render");
    const vwtest::Outcome o = vwtest::runProgram((folder / "veilwash-render").string(), {"--help"},
                                                 "", (io_ / "help").string());
    expectDone(o);
    EXPECT_NE(o.out.find("tools\\n\\\\n\\x1b[7m/libveilwash.so"), std::string::npos) << o.out;
}
#endif

TEST_F(RenderTool, VersionIsTheProjects) {
    const vwtest::Outcome o = run({"--version"});
    expectDone(o);
    // Cutting at the first line end drops a Windows carriage return as well. VEILWASH_VERSION must
    // be a string literal for the two to join.
    EXPECT_EQ(o.out.substr(0, o.out.find_first_of("\r\n")), "veilwash-render " VEILWASH_VERSION);
}

// A sheet alone renders only its own frames, of a clip of up to 10^12.
TEST_F(RenderTool, SheetAloneTakesALongClip) {
    save(patterned(4, 4), Format::Png, "in.png");
    // 40000.1 seconds at the default 25 fps is more than 1000000 frames, too many for --raw, so
    // success shows that a sheet alone is held to the higher limit.
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--duration", "40000.1"}));
    EXPECT_EQ(load("sheet.png").width, vwrender::layoutSheet(4, 4, 6, 3, 320).width);
}

#if !defined(_WIN32)
TEST_F(RenderTool, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    save(patterned(4, 4), Format::Png, "in.png");
    const std::vector<std::string> clip = {at("in.png"), "--frames", at("frames"), "--duration",
                                           "1"};

    const vwtest::Outcome shown = vwtest::runOnTerminal(toolPath(), clip, (io_ / "tty").string());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("\rveilwash-render ["), std::string::npos) << shown.err;
    // Both ends of the clip are rendered: 1 second at 25 fps gives frames 0 to 25, which makes 26.
    EXPECT_NE(shown.err.find("26/26 frames"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.back(), '\r') << "the bar is cleared at the end";
    EXPECT_EQ(frameFiles("frames").size(), 26u);

    std::vector<std::string> quiet = clip;
    quiet.push_back("--quiet");
    const vwtest::Outcome hushed = vwtest::runOnTerminal(toolPath(), quiet, (io_ / "tty").string());
    EXPECT_EQ(hushed.status, 0);
    EXPECT_EQ(hushed.err, "");

    const vwtest::Outcome single = vwtest::runOnTerminal(
        toolPath(), {at("in.png"), "--time", "1", "--raw"}, (io_ / "tty").string());
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.err, "") << "one frame needs no bar";
}
#endif

}  // namespace
