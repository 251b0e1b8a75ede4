// Runs that end early: stop signals, closed and full streams, limits.
#include "render_tool.h"

namespace {

using namespace rendertest;

#if !defined(_WIN32)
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
    save(patterned(64, 64), Format::Png, "big.png");
    const auto before = contents();
    const auto kindsBefore = kinds();
    vwtest::Child tool(toolPath(),
                       {c.whileReading ? "-" : at("big.png"), "--sheet", at("sheet.png"),
                        "--frames", at("frames"), "--duration", "400", "--fps", "25"},
                       setup(c.whileReading));
    ASSERT_TRUE(c.whileReading ? ownFolderAppears(".") : temporaryAppears("frames"));
    tool.signal(c.signal);
    const vwtest::Outcome o = tool.wait();
    EXPECT_EQ(o.status, 128 + c.signal) << o.err;
    EXPECT_EQ(kinds(), kindsBefore);
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(RenderTool, Stops,
                         ::testing::Values(StopCase{"InterruptWhileWriting", SIGINT, false},
                                           StopCase{"TerminateWhileWriting", SIGTERM, false},
                                           StopCase{"CpuLimitWhileWriting", SIGXCPU, false},
                                           StopCase{"User1WhileWriting", SIGUSR1, false},
                                           StopCase{"User2WhileReading", SIGUSR2, true},
                                           StopCase{"AlarmWhileReading", SIGALRM, true},
                                           StopCase{"InterruptWhileReading", SIGINT, true},
                                           StopCase{"TerminateWhileReading", SIGTERM, true}),
                         caseName);

// SIGINT or SIGTERM ends a run that waits for another run's lock at once,
// with nothing changed; the lock's holder here is the test.
TEST_F(Outputs, StopSignalsEndAWaitForTheLockAtOnce) {
    earlierRun();
    const auto before = contents();
    for (const int sig : {SIGINT, SIGTERM}) {
        const int held = open(at("frames").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        vwtest::Child tool(toolPath(),
                           {at("in.png"), "--frames", at("frames"), "--duration", "0.1"}, setup());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tool.signal(sig);
        // The lock is freed only well after the signal: a run that waits
        // on regardless ends late.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            close(held);
        });
        const auto start = std::chrono::steady_clock::now();
        const vwtest::Outcome o = tool.wait();
        const auto waited = std::chrono::steady_clock::now() - start;
        release.join();
        EXPECT_EQ(o.status, 128 + sig) << o.err;
        EXPECT_LT(waited, std::chrono::milliseconds(1200)) << sig;
        EXPECT_EQ(contents(), before) << sig;
    }
}
#endif

#if !defined(_WIN32)
// Standard output closed: nothing may take descriptor 1 for it, and a
// stream to it is refused before anything is written.
TEST_F(Outputs, ClosedStandardOutput) {
    save(patterned(8, 8), Format::Png, "in.png");
    const auto closed = [&](const std::vector<std::string>& args) {
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >&-", toolPath()};
        shell.insert(shell.end(), args.begin(), args.end());
        return vwtest::runProgram("/bin/sh", shell, "", (io_ / "closed").string());
    };
    const vwtest::Outcome raw = closed({at("in.png"), "--raw", "--sheet", at("raw.png")});
    EXPECT_EQ(raw.status, 1) << raw.err;
    EXPECT_NE(raw.err.find("standard output is closed"), std::string::npos) << raw.err;
    EXPECT_FALSE(fs::exists(at("raw.png")));
    const vwtest::Outcome sheet = closed({at("in.png"), "--sheet", at("sheet.png")});
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(load("sheet.png").width, vwrender::layoutSheet(8, 8, 6, 3, 320).width);
    // Standard input closed is said so, not taken for an empty picture.
    const vwtest::Outcome input = vwtest::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" - --raw <&-", toolPath()}, "", (io_ / "closed").string());
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "veilwash-render: cannot read standard input: it is closed\n");
}

// A temporary file of each frame waits for the commit, but not a
// descriptor of each: a long clip fits a small descriptor limit.
TEST_F(Outputs, ManyFramesFewDescriptors) {
    save(patterned(2, 2), Format::Png, "in.png");
    const vwtest::Outcome o =
        vwtest::runProgram("/usr/bin/prlimit",
                           {"--nofile=32", "--", toolPath(), at("in.png"), "--frames", at("frames"),
                            "--duration", "4", "--fps", "25"},
                           "", (io_ / "limited").string());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(frameFiles("frames").size(), 101u);
}

#  if !defined(VEILWASH_SANITIZED_BUILD)
// A raw frame from a pipe goes into one buffer of its size, not a buffer
// doubled as it fills: a 64 MiB frame and the module's frame as large fit
// where a doubled buffer would not.
TEST_F(Outputs, RawFrameFromAPipeTakesOneBuffer) {
    constexpr int kSide = 4096;
    const Image input = patterned(kSide, kSide);
    vwtest::Child tool("/usr/bin/prlimit",
                       {"--as=175000000", "--", toolPath(), "-", "--size",
                        std::to_string(kSide) + "x" + std::to_string(kSide), "--time", "1",
                        "--sheet", at("sheet.png")},
                       setup(true));
    tool.feed(input.rgba);
    const vwtest::Outcome o = tool.wait();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(load("sheet.png").width, vwrender::layoutSheet(kSide, kSide, 1, 3, 320).width);
}
#  endif

// Past the file-size limit a write fails like any other: exit 1 with a
// message, no temporary left, the earlier outputs as they were.
TEST_F(Outputs, FileSizeLimitIsAFailure) {
    earlierRun();
    save(patterned(256, 256), Format::Png, "big.png");
    const auto before = contents();
    const vwtest::Outcome o = vwtest::runProgram(
        "/usr/bin/prlimit",
        {"--fsize=100000", "--", toolPath(), at("big.png"), "--sheet", at("sheet.png"), "--frames",
         at("frames"), "--duration", "0.1", "--fps", "10"},
        "", (io_ / "limited").string());
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
    EXPECT_EQ(contents(), before);
}
#endif

// --help and --version with standard output closed fail with a message,
// not exit 0 having written nothing.
TEST_F(Outputs, HelpIntoAClosedStreamFails) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {toolPath(), "--help"},
        {toolPath(), "--version"},
#if !defined(_WIN32)
        {VEILWASH_TESTCARD_TOOL, "--help"},
#endif
    };
    for (const auto& [program, option] : cases) {
        vwtest::ChildSetup s = setup();
        s.noOutput = true;
        vwtest::Child tool(program, {option}, s);
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, 1) << program << " " << option << ": " << o.err;
        EXPECT_NE(
            o.err.find(": cannot write the " + option.substr(2) + ": standard output is closed"),
            std::string::npos)
            << o.err;
    }
}

// An encoder that quits early: the frames meet a closed pipe.
TEST_F(Outputs, RawIntoAClosedPipeFails) {
    save(patterned(64, 64), Format::Png, "in.png");
    vwtest::ChildSetup s = setup();
    s.closedOutput = true;
    vwtest::Child tool(toolPath(), {at("in.png"), "--raw", "--duration", "2"}, s);
    const vwtest::Outcome o = tool.wait();
    EXPECT_EQ(o.status, 1) << o.err;
#if defined(_WIN32)
    EXPECT_NE(o.err.find("cannot write standard output: the reader closed the pipe"),
              std::string::npos)
        << o.err;
#else
    EXPECT_NE(o.err.find("cannot write standard output: Broken pipe"), std::string::npos) << o.err;
#endif
}

#if !defined(_WIN32)
TEST_F(Outputs, HelpIntoAFullDeviceFails) {
    for (const std::string& program : {toolPath(), std::string(VEILWASH_TESTCARD_TOOL)}) {
        vwtest::ChildSetup s = setup();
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
        vwtest::Child tool(VEILWASH_TESTCARD_TOOL, {at(name)}, setup());
        const vwtest::Outcome o = tool.wait();
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_NE(o.err.find("cannot write " + at(name) + ": it is a"), std::string::npos) << o.err;
    }
    EXPECT_EQ(kinds(), before);
}
#endif

}  // namespace
