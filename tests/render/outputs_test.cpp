// Outputs that nothing else can spoil: a failed run, links planted beside
// them, other runs at the same time.
#include "render_tool.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

using namespace rendertest;

TEST_F(RenderTool, ReplacesEarlierOutput) {
    save(patterned(4, 4), Format::Png, "in.png");
    for (const char* fade : {"in", "out"}) {
        expectDone(run({at("in.png"), "--fade", fade, "--sheet", at("sheet.png"), "--frames",
                        at("frames"), "--duration", "0.1", "--fps", "10"}));
    }
    const ToolFade out{false, false, "0.1", 0.1, "10", 10};
    expectFrames("frames", patterned(4, 4), out);
    EXPECT_EQ(listing(),
              (std::set<std::string>{"in.png", "sheet.png", "frames", "frames/" + frameName(0),
                                     "frames/" + frameName(1)}));
}

// A folder put in a frame's place while the tool reads: every name is
// checked before any is placed, so the run fails with nothing changed and
// no temporary left.
TEST_F(Outputs, FolderInAFramesPlaceFailsBeforeAnythingIsPlaced) {
    earlierRun();
    const auto before = contents();
    const Image input = pipeInput();
    const std::string side = std::to_string(kPipeSide);
    vwtest::Child tool(toolPath(),
                       {"-", "--size", side + "x" + side, "--sheet", at("sheet.png"), "--frames",
                        at("frames"), "--duration", "0.4", "--fps", "10"},
                       setup(true));
    tool.feed(firstPart(input));
    fs::create_directories(dir_ / "frames" / frameName(3) / "in-the-way");
    tool.feed(lastPart(input));
    tool.closeInput();
    const vwtest::Outcome o = tool.wait();

    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("cannot write " + pathIn("frames", frameName(3)) + ": it is a folder"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(contents(), before);
    for (const std::string& name : listing()) {
        EXPECT_EQ(name.find("/."), std::string::npos) << name;
        EXPECT_NE(name[0], '.') << name;
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "frames" / frameName(3) / "in-the-way"));
}

#if !defined(_WIN32)
// A link where the old fixed temporary name was: its target is not written.
TEST_F(Outputs, PlantedLinksAreNeverFollowed) {
    save(patterned(4, 4), Format::Png, "in.png");
    writeFile(at("victim"), "keep", 4);
    fs::create_symlink("victim", dir_ / "sheet.png.part");
    expectDone(run({at("in.png"), "--sheet", at("sheet.png")}));
    EXPECT_EQ(readFile(at("victim")), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "sheet.png.part"));
}

// Only folders of the tool's own that no run holds are swept: the input,
// a redirected standard output and other files of names like the old
// temporaries' stay, and so do a live run's folder and one without a lock.
TEST_F(Outputs, SweepTakesOnlyDeadRunsOwnFolders) {
    fs::create_directories(dir_ / "frames");
    const std::string input = "frames/.veilwash-00000000000000ab.tmp";
    save(patterned(4, 4), Format::Png, input);
    for (const char* own : {"dead", "live", "notours"}) {
        const std::string f = std::string("frames/.veilwash-") + own;
        fs::create_directories(dir_ / f);
        writeFile(at(f + "/0"), "old", 3);
        if (std::string(own) != "notours") writeFile(at(f + "/lock"), "", 0);
    }
    const int live = open(at("frames/.veilwash-live/lock").c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(live, F_OFD_SETLK, &whole), 0);
    vwtest::ChildSetup s = setup();
    s.outputFile = at("frames/.veilwash-00000000000000cd.tmp");
    vwtest::Child tool(
        toolPath(),
        {at(input), "--raw", "--frames", at("frames"), "--duration", "0.1", "--fps", "10"}, s);
    const vwtest::Outcome o = tool.wait();
    close(live);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(frameFiles("frames"),
              (std::set<std::string>{frameName(0), frameName(1), ".veilwash-00000000000000ab.tmp",
                                     ".veilwash-00000000000000cd.tmp", ".veilwash-live",
                                     ".veilwash-notours"}));
    EXPECT_EQ(readFile(at("frames/.veilwash-00000000000000cd.tmp")).size(), 2u * 4 * 4 * 4);
    EXPECT_EQ(load(input).rgba, patterned(4, 4).rgba);
    EXPECT_EQ(readFile(at("frames/.veilwash-live/0")), (Bytes{'o', 'l', 'd'}));
}
#endif

// Earlier frames of the tool's naming beyond this run's are removed; other
// files of the folder are not.
TEST_F(Outputs, ShorterRunLeavesOnlyItsOwnFrames) {
    save(patterned(4, 4), Format::Png, "in.png");
    expectDone(run({at("in.png"), "--frames", at("frames"), "--duration", "0.5", "--fps", "10"}));
    writeFile(at("frames/frame-00009.png"), "old", 3);
    writeFile(at("frames/frame-1.png"), "mine", 4);
    writeFile(at("frames/notes.txt"), "mine", 4);
    fs::create_directory(dir_ / "frames" / "frame-0007.png");
    expectDone(run({at("in.png"), "--frames", at("frames"), "--duration", "0.1", "--fps", "10"}));
    EXPECT_EQ(frameFiles("frames"),
              (std::set<std::string>{frameName(0), frameName(1), "frame-0007.png", "frame-1.png",
                                     "notes.txt"}));
    expectDone(run({at("in.png"), "--frames", at("frames"), "--time", "0.05"}));
    EXPECT_EQ(frameFiles("frames"),
              (std::set<std::string>{frameName(0), "frame-0007.png", "frame-1.png", "notes.txt"}));
}

// Runs onto one sheet and one frames folder at once all succeed, and each
// file is one run's whole file.
TEST_F(Outputs, ConcurrentRunsEachPlaceWholeFiles) {
    constexpr int kRuns = 16;
    std::vector<std::set<Bytes>> expected(6);  // the sheet, then frames 0 .. 4
    std::vector<std::string> inputs;
    for (int r = 0; r < kRuns; ++r) {
        inputs.push_back(
            save(patterned(48, 32, 100 + r), Format::Png, "in" + std::to_string(r) + ".png"));
        const std::string own = "own" + std::to_string(r);
        expectDone(run({inputs.back(), "--sheet", at(own + ".png"), "--frames", at(own),
                        "--duration", "0.4", "--fps", "10"}));
        expected[0].insert(readFile(at(own + ".png")));
        for (int i = 0; i < 5; ++i) {
            expected[1 + i].insert(readFile(at(own + "/" + frameName(i))));
        }
    }
    std::vector<std::unique_ptr<vwtest::Child>> tools;
    for (int r = 0; r < kRuns; ++r) {
        tools.push_back(std::make_unique<vwtest::Child>(
            toolPath(),
            std::vector<std::string>{inputs[r], "--sheet", at("shared.png"), "--frames",
                                     at("shared"), "--duration", "0.4", "--fps", "10"},
            setup()));
    }
    for (auto& t : tools) {
        const vwtest::Outcome o = t->wait();
        EXPECT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(expected[0].count(readFile(at("shared.png"))), 1u) << "the sheet";
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[1 + i].count(readFile(at("shared/" + frameName(i)))), 1u) << i;
        names.insert(frameName(i));
    }
    EXPECT_EQ(frameFiles("shared"), names) << "no temporary file left";
    for (const std::string& name : listing()) {
        EXPECT_NE(name[0], '.') << name;
    }
}

#if defined(_WIN32)
// Names as Windows compares them: a sheet named like an earlier frame but
// for a trailing dot is that file, and stays; an output that another
// program (a viewer) holds open fails the run before anything is placed.
TEST_F(Outputs, WindowsNamesAndOpenFiles) {
    save(patterned(4, 4), Format::Png, "in.png");
    expectDone(run({at("in.png"), "--frames", at("w"), "--duration", "0.3", "--fps", "10"}));
    expectDone(run({at("in.png"), "--frames", at("w"), "--duration", "0.1", "--fps", "10",
                    "--sheet", pathIn("w", frameName(3) + ".")}));
    EXPECT_EQ(frameFiles("w"), (std::set<std::string>{frameName(0), frameName(1), frameName(3)}));
    expectDone(run({at("in.png"), "--duration", "0.1", "--fps", "10", "--sheet", at("s.png")}));
    EXPECT_EQ(readFile(at("w/" + frameName(3))), readFile(at("s.png")));

    // A frame to replace, or an earlier one to remove, held open: the
    // run fails with nothing changed.
    earlierRun();
    const auto before = contents();
    const struct {
        const char* duration;
        std::string message;
    } viewed[] = {
        {"0.1", "cannot write " + pathIn("frames", frameName(1)) + ": another program has it open"},
        {"0.05", "cannot remove " + pathIn("frames", frameName(1)) + ": "},
    };
    for (const auto& c : viewed) {
        const HANDLE viewer =
            CreateFileW(fs::absolute(dir_ / "frames" / frameName(1)).c_str(), GENERIC_READ,
                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
        const vwtest::Outcome o =
            run({at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"), "--duration",
                 c.duration, "--fps", "10", "--fade", "out"});
        CloseHandle(viewer);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(contents(), before);
    }
}
#endif

// The longest name the system allows is a legal output name; so are names
// in any script.
TEST_F(Outputs, LongAndNonAsciiNames) {
    const std::string longName = std::string(250, 'n') + ".png";
    save(patterned(4, 4), Format::Png, "in.png");
    expectDone(run({at("in.png"), "--sheet", at(longName)}));
    EXPECT_EQ(load(longName).width, vwrender::layoutSheet(4, 4, 6, 3, 320).width);

    const std::string in = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.png";  // 日本語.png
    const std::string out = "\xE5\x87\xBA\xE5\x8A\x9B.png";             // 出力.png
    std::error_code ec;
    fs::copy_file(dir_ / "in.png", dir_ / fs::u8path(in), ec);
#if defined(_WIN32)
    // Wine stores a name on the Unix side in the locale's charset, so without
    // a UTF-8 locale no program can make this file; Windows always can.
    if (ec) GTEST_SKIP() << "the file system cannot hold " << in << ": " << ec.message();
    // Nor can a Wine without one remove it: a later run in another locale
    // would never get past clearing this folder.
    struct RemoveAfter {
        fs::path dir;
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

// A folder named with a trailing separator is the same folder: the frames
// this run writes there are never taken for earlier ones and removed.
TEST_F(Outputs, TrailingSeparatorKeepsTheFrames) {
    save(patterned(4, 4), Format::Png, "in.png");
    const ToolFade f{true, false, "0.2", 0.2, "10", 10};
#if defined(_WIN32)
    const char* const separators[] = {"/", "\\"};
#else
    const char* const separators[] = {"/", "//"};
#endif
    for (const char* sep : separators) {
        expectDone(run(
            {at("in.png"), "--frames", at("frames") + sep, "--duration", "0.5", "--fps", "10"}));
        expectDone(run(
            {at("in.png"), "--frames", at("frames") + sep, "--duration", "0.2", "--fps", "10"}));
        expectFrames("frames", patterned(4, 4), f);
    }
}

// The sheet may go into the frames folder the same run creates.
TEST_F(Outputs, SheetInTheNewFramesFolder) {
    save(patterned(4, 4), Format::Png, "in.png");
    expectDone(run({at("in.png"), "--frames", at("new"), "--sheet", pathIn("new", "s.png"),
                    "--duration", "0.1", "--fps", "10"}));
    EXPECT_EQ(frameFiles("new"), (std::set<std::string>{frameName(0), frameName(1), "s.png"}));
}

#if !defined(_WIN32)
// A frames folder that cannot be written stops the run before it reads
// its input: here a pipe that never ends.
TEST_F(Outputs, UnwritableFolderIsNoticedBeforeTheInput) {
    fs::create_directory(dir_ / "locked");
    writeFile(at("locked/s.png"), "old", 3);
    if (std::system(("chattr +i " + at("locked") + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i is not available here";
    }
    vwtest::Child frames(toolPath(), {"-", "--frames", at("locked")}, setup(true));
    const vwtest::Outcome o = frames.wait();
    // The file itself could be written: the message names the folder.
    vwtest::Child sheet(toolPath(), {"-", "--sheet", at("locked/s.png")}, setup(true));
    const vwtest::Outcome s = sheet.wait();
    std::system(("chattr -i " + at("locked")).c_str());
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("cannot write " + pathIn("locked", frameName(0)) + ": its folder " +
                         at("locked") + " cannot be written: Operation not permitted"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(s.status, 1) << s.err;
    EXPECT_NE(s.err.find("cannot write " + at("locked/s.png") + ": its folder " + at("locked") +
                         " cannot be written"),
              std::string::npos)
        << s.err;
}

// Another user never reads a temporary: it lies in a folder only the run's
// user may enter, and has its final mode from the start. Here the run
// stops with temporaries written, its raw frames in a pipe the test reads
// only later.
TEST_F(Outputs, OtherUsersCannotOpenTemporaries) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a second user (nobody) beside it";
    earlierRun();
    chmod(at("frames/" + frameName(0)).c_str(), 0600);
    save(patterned(64, 64), Format::Png, "big.png");
    const std::string fifo = (io_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    vwtest::ChildSetup s = setup();
    s.outputFile = fifo;
    vwtest::Child tool(
        toolPath(),
        {at("big.png"), "--raw", "--frames", at("frames"), "--duration", "2", "--fps", "25"}, s);
    ASSERT_TRUE(temporaryAppears("frames"));
    std::string own;
    for (const auto& e : fs::directory_iterator(dir_ / "frames")) {
        if (e.path().filename().string().rfind(".veilwash-", 0) == 0) own = e.path().string();
    }
    const vwtest::Outcome other =
        vwtest::runProgram("/usr/bin/setpriv",
                           {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
                            "ls -a \"$0\" && cat \"$1/0\" \"$1/2\" >/dev/null", at("frames"), own},
                           "", (io_ / "other").string());
    EXPECT_NE(other.out.find(".veilwash-"), std::string::npos) << other.err;
    EXPECT_NE(other.status, 0);
    EXPECT_NE(other.err.find("Permission denied"), std::string::npos) << other.err;
    struct stat folder {
    }, replaced{}, added{};
    ASSERT_EQ(stat(own.c_str(), &folder), 0);
    ASSERT_EQ(stat((own + "/0").c_str(), &replaced), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(replaced.st_mode & 07777, 0600u) << "the mode of the frame it replaces";
    const mode_t mask = umask(0);
    umask(mask);
    if (stat((own + "/2").c_str(), &added) == 0) {
        EXPECT_EQ(added.st_mode & 07777, 0666u & ~mask) << "a new file's mode";
    }
    fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    while (read(reader, buffer, sizeof buffer) > 0) {
    }
    close(reader);
    expectDone(tool.wait());
}

// The folder is held from the start, and listed through that handle:
// renamed while the tool waits for its input, and perhaps a link to
// another folder put in its place, it still receives the frames, loses
// its earlier ones, and the link's target gets nothing.
TEST_F(Outputs, FolderRenamedMidRunGetsTheFrames) {
    const Image input = patterned(16, 16, 9);
    for (const bool link : {false, true}) {
        SetUp();
        fs::create_directories(dir_ / "frames");
        writeFile(at("frames/" + frameName(5)), "old", 3);
        fs::create_directory(dir_ / "elsewhere");
        writeFile(at("elsewhere/" + frameName(7)), "keep", 4);
        vwtest::Child tool(
            toolPath(),
            {"-", "--size", "16x16", "--frames", at("frames"), "--duration", "0.2", "--fps", "10"},
            setup(true));
        ASSERT_TRUE(ownFolderAppears("frames"));
        fs::rename(dir_ / "frames", dir_ / "moved");
        if (link) fs::create_directory_symlink("elsewhere", dir_ / "frames");
        tool.feed(input.rgba);
        tool.closeInput();
        expectDone(tool.wait());
        EXPECT_EQ(frameFiles("elsewhere"), std::set<std::string>{frameName(7)}) << link;
        EXPECT_EQ(readFile(at("elsewhere/" + frameName(7))), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(frameFiles("moved"),
                  (std::set<std::string>{frameName(0), frameName(1), frameName(2)}))
            << link;
    }
}

// Replaced in place without hard links: a watcher that looks all the time
// never finds the sheet or a frame missing.
TEST_F(Outputs, ReplacedOutputsAreNeverMissing) {
    earlierRun();
    std::atomic<bool> done{false};
    std::atomic<int> missing{0}, looks{0};
    std::thread watcher([&] {
        const std::string names[] = {at("sheet.png"), at("frames/" + frameName(0)),
                                     at("frames/" + frameName(1))};
        while (!done) {
            for (const std::string& n : names) {
                struct stat st {};
                if (lstat(n.c_str(), &st) != 0) ++missing;
                ++looks;
            }
        }
    });
    for (int r = 0; r < 20; ++r) {
        expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"),
                        "--duration", "0.1", "--fps", "10", "--fade", r % 2 ? "in" : "out"}));
    }
    done = true;
    watcher.join();
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(missing.load(), 0);
}

// A replaced file keeps its mode; one that no one may write is refused.
TEST_F(Outputs, ReplacedFilesKeepTheirMode) {
    earlierRun();
    chmod(at("sheet.png").c_str(), 0600);
    chmod(at("frames/" + frameName(1)).c_str(), 0640);
    expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"),
                    "--duration", "0.1", "--fps", "10", "--fade", "out"}));
    struct stat sheet {
    }, frame{};
    ASSERT_EQ(stat(at("sheet.png").c_str(), &sheet), 0);
    ASSERT_EQ(stat(at("frames/" + frameName(1)).c_str(), &frame), 0);
    EXPECT_EQ(sheet.st_mode & 07777, 0600u);
    EXPECT_EQ(frame.st_mode & 07777, 0640u);
}

// Standard output is known by its identity too: --raw never writes into
// the input, nor into a file that is also an output, however the shell
// opened it; and no output replaces the file standard output writes to.
TEST_F(Outputs, StandardOutputIsNeverAnotherOutput) {
    earlierRun();
    const auto before = contents();
    const struct {
        const char* shell;
        std::string message;
    } cases[] = {
        {"--raw 1<>\"$1\"", "--raw: standard output is the input " + at("in.png")},
        {"--raw >>\"$1\"", "--raw: standard output is the input " + at("in.png")},
        {"--raw --sheet \"$2\" >\"$2\"", "--sheet " + at("sheet.png") + " is standard output"},
        {"--sheet \"$2\" >\"$2\"", "--sheet " + at("sheet.png") + " is standard output"},
        // The same whatever standard output is.
        {"--sheet /dev/stdout >\"$2\"",
         "--sheet /dev/stdout is a symbolic link to standard output"},
        {"--sheet /dev/stdout | cat", "--sheet /dev/stdout is a symbolic link to standard output"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("set -o pipefail; \"$0\" \"$1\" ") + c.shell;
        const vwtest::Outcome o = vwtest::runProgram(
            "/bin/bash", {"-c", script, toolPath(), at("in.png"), at("sheet.png")}, "",
            (io_ / "shell").string());
        EXPECT_EQ(o.status, 2) << c.shell << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.shell << ": " << o.err;
        auto after = contents();
        after["sheet.png"] = before.at("sheet.png");  // the shell may have emptied it
        EXPECT_EQ(after, before) << c.shell;
    }
}

// Runs `setup`, then `command`, as root in a mount namespace of its own,
// with the tool as $0 and `args` after it; nothing if that cannot be done.
std::optional<vwtest::Outcome> inMountNamespace(const std::string& setup,
                                                const std::string& command,
                                                const std::vector<std::string>& args,
                                                const std::string& capture) {
    const std::string script = "{ " + setup + "; } || { echo 'no set-up' >&2; exit 1; }; " +
                               command + "; echo \"status $?\" >&2";
    std::vector<std::string> all = {"--mount", "--propagation", "private", "/bin/sh",
                                    "-c",      script,          toolPath()};
    all.insert(all.end(), args.begin(), args.end());
    vwtest::Outcome o = vwtest::runProgram("/usr/bin/unshare", all, "", capture);
    if (geteuid() != 0 || o.err.find("no set-up") != std::string::npos ||
        o.err.find("status ") == std::string::npos) {
        return std::nullopt;
    }
    return o;
}

// An earlier frame that cannot be removed (a file bound over it, an
// append-only one) fails the run with the reason, and nothing is placed:
// the folder holds the earlier run's frames as they were.
TEST_F(Outputs, EarlierFrameThatCannotBeRemovedFailsTheRun) {
    const struct {
        const char* setup;
        const char* undo;
        const char* reason;
    } cases[] = {
        {"mount --bind \"$3\" \"$2/frame-0003.png\"", "", "Device or resource busy"},
        {"chattr +a \"$2/frame-0003.png\"", "; chattr -a \"$2/frame-0003.png\"",
         "Operation not permitted"},
    };
    for (const auto& c : cases) {
        SetUp();
        save(patterned(4, 4), Format::Png, "in.png");
        expectDone(
            run({at("in.png"), "--frames", at("frames"), "--duration", "0.3", "--fps", "10"}));
        writeFile(at("other"), "other", 5);
        const auto before = contents();
        const auto o = inMountNamespace(
            c.setup,
            "\"$0\" \"$1\" --fade out --frames \"$2\" --duration 0.1 --fps 10; r=$?" +
                std::string(c.undo) + "; (exit $r)",
            {at("in.png"), at("frames"), at("other")}, (io_ / "namespace").string());
        if (!o) GTEST_SKIP() << "needs root, mount namespaces and chattr";
        EXPECT_NE(o->err.find("cannot remove " + pathIn("frames", frameName(3)) + ": " + c.reason),
                  std::string::npos)
            << o->err;
        EXPECT_NE(o->err.find("status 1"), std::string::npos) << o->err;
        EXPECT_EQ(contents(), before) << c.setup;
    }
}

// On a file system mounted read-only, the message says so.
TEST_F(Outputs, ReadOnlyFileSystemIsSaidSo) {
    save(patterned(4, 4), Format::Png, "in.png");
    fs::create_directory(dir_ / "ro");
    const auto o = inMountNamespace(
        "mount -t tmpfs none \"$2\" && cp \"$1\" \"$2/s.png\" && mount -o remount,ro \"$2\"",
        "\"$0\" \"$1\" --sheet \"$2/s.png\"", {at("in.png"), at("ro")},
        (io_ / "namespace").string());
    if (!o) GTEST_SKIP() << "needs root and mount namespaces";
    EXPECT_NE(o->err.find("cannot write " + at("ro") + "/s.png: its folder " + at("ro") +
                          " cannot be written: Read-only file system"),
              std::string::npos)
        << o->err;
    EXPECT_NE(o->err.find("status 1"), std::string::npos) << o->err;
}

// As root, where a private mount namespace lets the test give the tool a
// /dev of its own: /dev/stdout, a link, is refused, not replaced by a PNG.
TEST_F(Outputs, DevStdoutIsNeverReplacedEvenByRoot) {
    save(patterned(4, 4), Format::Png, "in.png");
    const std::string script =
        "mount -t tmpfs none /dev && ln -s /proc/self/fd/1 /dev/stdout && "
        "\"$0\" \"$1\" --sheet /dev/stdout > \"$2\"; echo $? >&2; test -L /dev/stdout";
    const vwtest::Outcome o =
        vwtest::runProgram("/usr/bin/unshare",
                           {"--mount", "--propagation", "private", "/bin/sh", "-c", script,
                            toolPath(), at("in.png"), at("out.bin")},
                           "", (io_ / "namespace").string());
    if (geteuid() != 0 || o.err.find("veilwash-render") == std::string::npos) {
        GTEST_SKIP() << "needs root and mount namespaces: " << o.err;
    }
    EXPECT_EQ(o.status, 0) << "the link is still a link: " << o.err;
    EXPECT_NE(o.err.find("--sheet /dev/stdout is a symbolic link to standard output"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("\n2\n"), std::string::npos) << o.err;
}

// A replaced file keeps its ACL, and with it its mode's group bits, which
// are the ACL's mask.
TEST_F(Outputs, ReplacedFilesKeepTheirAcl) {
    earlierRun();
    const std::string sheet = at("sheet.png");
    if (std::system(("setfacl -m u:nobody:rw-,g::r--,m::r-- " + sheet + " 2>/dev/null").c_str()) !=
        0) {
        GTEST_SKIP() << "setfacl or ACLs are not available here";
    }
    const auto acl = [&] {
        return vwtest::runProgram("/usr/bin/getfacl", {"-c", sheet}, "", (io_ / "acl").string())
            .out;
    };
    const std::string before = acl();
    struct stat old {};
    ASSERT_EQ(stat(sheet.c_str(), &old), 0);
    expectDone(run({at("in.png"), "--sheet", sheet, "--fade", "out"}));
    struct stat now {};
    ASSERT_EQ(stat(sheet.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "a new file";
    EXPECT_EQ(acl(), before);
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
}

// A new file gets what a file made in its folder gets: the folder's
// default ACL, though it was written in the run's own folder.
TEST_F(Outputs, NewFilesTakeTheFoldersDefaultAcl) {
    save(patterned(4, 4), Format::Png, "in.png");
    fs::create_directory(dir_ / "d");
    if (std::system(
            ("setfacl -d -m u:nobody:rw-,g::r--,o::--- " + at("d") + " 2>/dev/null").c_str()) !=
        0) {
        GTEST_SKIP() << "setfacl or ACLs are not available here";
    }
    writeFile(at("d/made.png"), "", 0);
    expectDone(run({at("in.png"), "--sheet", at("d/sheet.png")}));
    const auto acl = [&](const std::string& name) {
        return vwtest::runProgram("/usr/bin/getfacl", {"-c", at(name)}, "", (io_ / "acl").string())
            .out;
    };
    EXPECT_EQ(acl("d/sheet.png"), acl("d/made.png"));
}

// Runs that fail after their frames folder is created, alongside runs that
// succeed into the same new folder: the good runs all succeed, and the
// folder holds one whole set.
TEST_F(Outputs, FailingRunsLeaveTheNewFolderToGoodOnes) {
    constexpr int kRuns = 24;
    save(patterned(8, 8), Format::Png, "in.png");
    std::vector<std::unique_ptr<vwtest::Child>> tools;
    for (int r = 0; r < kRuns; ++r) {
        std::vector<std::string> args = {
            at("in.png"), "--frames", at("new/deep"), "--duration", "0.2", "--fps", "10"};
        if (r % 2 != 0) {
            args.insert(args.end(), {"--param", "width=3"});  // the module refuses the picture
        }
        tools.push_back(std::make_unique<vwtest::Child>(toolPath(), args, setup()));
    }
    for (int r = 0; r < kRuns; ++r) {
        const vwtest::Outcome o = tools[r]->wait();
        EXPECT_EQ(o.status, r % 2 != 0 ? 1 : 0) << r << ": " << o.err;
    }
    expectFrames("new/deep", patterned(8, 8), ToolFade{true, false, "0.2", 0.2, "10", 10});
}

// Runs into one folder take turns only to place their outputs: with its
// temporaries written, a run waits for the lock another holds on a folder
// (here the test), and places none of its outputs, in any folder,
// meanwhile. The lock is flock on the folder, or, once a Windows run has
// made it, the record lock on its lock file, which Wine's LockFileEx takes.
TEST_F(Outputs, LockedFolderWaitsToPlace) {
    for (const bool windows : {false, true}) {
        SetUp();
        save(patterned(4, 4), Format::Png, "in.png");
        fs::create_directory(dir_ / "frames");
        int held = open(at("frames").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        if (windows) {
            close(held);
            held = open(at("frames/.veilwash-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            ASSERT_EQ(fcntl(held, F_OFD_SETLK, &whole), 0);
        }
        vwtest::Child tool(toolPath(),
                           {at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"),
                            "--duration", "0.1", "--fps", "10"},
                           setup());
        ASSERT_TRUE(temporaryAppears("frames"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(fs::exists(at("sheet.png"))) << windows;
        EXPECT_FALSE(fs::exists(at("frames/" + frameName(0)))) << windows;
        close(held);
        expectDone(tool.wait());
        std::set<std::string> names = {"in.png", "sheet.png", "frames", "frames/" + frameName(0),
                                       "frames/" + frameName(1)};
        if (windows) names.insert("frames/.veilwash-lock");
        EXPECT_EQ(listing(), names);
    }
}

// Two runs through a pipe into one folder: the first writes its frames into
// the pipe while the second reads them; neither holds a lock while it
// waits, so both complete (a run that never ends is stopped: the status
// is then timeout's).
TEST_F(Outputs, TwoRunsThroughAPipeIntoOneFolder) {
    save(pipeInput(), Format::Png, "card.png");
    fs::create_directory(dir_ / "d");
    const std::string side = std::to_string(kPipeSide);
    const std::string script =
        "set -o pipefail; \"$0\" \"$1\" --time 0 --raw --frames \"$2\" | "
        "\"$0\" - --size " +
        side + "x" + side + " --sheet \"$2/sheet.png\"";
    const vwtest::Outcome o = vwtest::runProgram(
        "/usr/bin/timeout", {"60", "/bin/bash", "-c", script, toolPath(), at("card.png"), at("d")},
        "", (io_ / "pipe").string());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(frameFiles("d"), (std::set<std::string>{frameName(0), "sheet.png"}));
}
#endif

// Runs of two lengths onto one folder at once: each exits 0, and the folder
// then holds one run's whole set of frames, nothing of any other.
TEST_F(Outputs, ConcurrentRunsOfTwoLengthsLeaveOneWholeSet) {
    constexpr int kRuns = 32;
    std::vector<Image> inputs;
    std::vector<std::unique_ptr<vwtest::Child>> tools;
    for (int r = 0; r < kRuns; ++r) {
        inputs.push_back(patterned(8, 8, 200 + r));
        save(inputs.back(), Format::Png, "in" + std::to_string(r) + ".png");
    }
    for (int r = 0; r < kRuns; ++r) {
        tools.push_back(std::make_unique<vwtest::Child>(
            toolPath(),
            std::vector<std::string>{at("in" + std::to_string(r) + ".png"), "--fade", "out",
                                     "--frames", at("shared"), "--duration", r % 2 ? "0.4" : "0.2",
                                     "--fps", "10"},
            setup()));
    }
    for (auto& t : tools) {
        const vwtest::Outcome o = t->wait();
        EXPECT_EQ(o.status, 0) << o.err;
    }
    // Frame 0 of a fade-out is the input itself: it names the run.
    const Image first = load("shared/" + frameName(0));
    int run = 0;
    while (run < kRuns && inputs[run].rgba != first.rgba) ++run;
    ASSERT_LT(run, kRuns) << "frame 0 is no run's";
    const ToolFade f{false, false, run % 2 ? "0.4" : "0.2", run % 2 ? 0.4 : 0.2, "10", 10};
    expectFrames("shared", inputs[run], f);
}

}  // namespace
