// What the tests of veilwash-render share: the tool run as a user runs it,
// in a folder of its own per test, and the module's own frames to compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
#  include <png.h>
#  include <turbojpeg.h>
#endif

#include "files.h"
#include "image_io.h"
#include "sheet.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "test_card.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <sys/sysmacros.h>
#  include <unistd.h>
#endif

namespace rendertest {

namespace fs = std::filesystem;
using vwrender::Format;
using vwrender::Image;

inline std::string builtFile(const char* path) {
#if defined(_WIN32)
    return vwtest::besideTestProgram(path);  // the build gives file names
#else
    return path;
#endif
}

inline std::string toolPath() { return builtFile(VEILWASH_RENDER_TOOL); }
inline std::string stubModulePath() { return builtFile(VEILWASH_STUB_MODULE); }

using Bytes = std::vector<std::uint8_t>;

inline void writeFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte, alpha included, depends on its place.
inline Image patterned(std::int32_t width, std::int32_t height, std::uint32_t seed = 7) {
    vwtest::Image pattern = vwtest::Image::packed(width, height);
    pattern.fillPattern(seed);
    return Image{width, height, pattern.packedRows()};
}

inline Image opaque(Image image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
    return image;
}

struct ToolFade {
    bool fadeIn;
    bool alpha;
    const char* duration;  // as given on the command line ...
    double durationValue;  // ... and as a number
    const char* fps;
    double fpsValue;
};

inline std::vector<std::string> fadeArgs(const ToolFade& f) {
    std::vector<std::string> args = {
        "--fade", f.fadeIn ? "in" : "out", "--duration", f.duration, "--fps", f.fps};
    if (f.alpha) {
        args.push_back("--alpha");
    }
    return args;
}

// Frames i = 0, 1, ... whose times i / fps lie within the duration.
inline int clipFrames(const ToolFade& f) {
    int n = 0;
    while (n / f.fpsValue <= f.durationValue) {
        ++n;
    }
    return n;
}

// What the module itself renders for `input` at `time`.
inline Bytes moduleFrame(const Image& input, const ToolFade& f, double time) {
    vwtest::Filter filter;
    filter.setSize(input.width, input.height);
    filter.set("fadein", f.fadeIn ? "true" : "false");
    filter.set("alphafade", f.alpha ? "true" : "false");
    filter.set("duration", f.duration);
    vwtest::Image bound = vwtest::Image::packed(input.width, input.height);
    for (std::int32_t r = 0; r < input.height; ++r) {
        std::memcpy(bound.row(r), input.rgba.data() + r * input.stride(), input.stride());
    }
    EXPECT_EQ(filter.bind(bound), 0) << filter.error();
    const vwtest::Frame frame = filter.render(time);
    EXPECT_EQ(frame.status, 0) << filter.error();
    return frame.status == 0 ? vwtest::frameBytes(frame, input.height) : Bytes();
}

// Names parameterised cases, and prints them, by their table entry.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& tp) const {
        return tp.param.name;
    }
};
inline constexpr CaseName caseName{};

inline std::string frameName(int i) {
    std::string n = std::to_string(i);
    return "frame-" + std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n + ".png";
}

class RenderTool : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        // Captured output lies beside the folder, which holds only the files
        // the test and the tool make.
        dir_ = fs::path("scratch") / name;
        io_ = fs::path("scratch") / (name + ".io");
        // Windows removes no read-only file, and an earlier run leaves some.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir_, ec), end; !ec && it != end;
             it.increment(ec)) {
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
        }
        fs::remove_all(dir_);
        fs::remove_all(io_);
        fs::create_directories(dir_);
        fs::create_directories(io_);
    }

    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    // A name in a folder of the test's folder, as the tool joins them.
    std::string pathIn(const std::string& folder, const std::string& name) const {
        const fs::path in = folder == "." ? dir_ : dir_ / fs::u8path(folder);
        return vwrender::pathText(in / fs::u8path(name));
    }

    vwtest::Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string capture = (io_ / ("run" + std::to_string(++runs_))).string();
        return vwtest::runProgram(toolPath(), args, input, capture);
    }

    void expectDone(const vwtest::Outcome& o) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "") << "nothing on standard error when it is not a terminal";
    }

    std::string save(const Image& image, Format format, const std::string& name) {
        writeFile(at(name), vwrender::encodePicture(vwrender::view(image), format));
        return at(name);
    }

    Image load(const std::string& name) { return vwrender::readPicture(at(name)); }

    // On Windows, where runs take turns through a lock file in each folder
    // they write, which stays.
    static bool isTurnsLock(const fs::path& path) {
#if defined(_WIN32)
        return path.filename() == ".veilwash-lock";
#else
        static_cast<void>(path);
        return false;
#endif
    }

    // Every file and folder below the test's folder, relative to it, with
    // its kind; links, even a loop of them, are not followed.
    std::map<std::string, fs::file_type> kinds(const fs::path& folder = {}) const {
        std::map<std::string, fs::file_type> out;
        for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder)) {
            if (isTurnsLock(e.path())) continue;
            const fs::file_type type = e.symlink_status().type();
            out[e.path().lexically_relative(dir_).generic_string()] = type;
            if (type == fs::file_type::directory) out.merge(kinds(e.path()));
        }
        return out;
    }

    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& [name, type] : kinds()) names.insert(name);
        return names;
    }

    std::set<std::string> frameFiles(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / folder)) {
            if (!isTurnsLock(e.path())) names.insert(e.path().filename().string());
        }
        return names;
    }

    void expectFrames(const std::string& folder, const Image& input, const ToolFade& f) {
        const int n = clipFrames(f);
        std::set<std::string> expected;
        for (int i = 0; i < n; ++i) {
            expected.insert(frameName(i));
        }
        ASSERT_EQ(frameFiles(folder), expected);
        for (int i = 0; i < n; ++i) {
            const Image frame = load(folder + "/" + frameName(i));
            ASSERT_EQ(frame.width, input.width);
            ASSERT_EQ(frame.height, input.height);
            EXPECT_EQ(frame.rgba, moduleFrame(input, f, i / f.fpsValue)) << "frame " << i;
        }
    }

    vwtest::ChildSetup setup(bool pipeInput = false) {
        vwtest::ChildSetup s;
        s.pipeInput = pipeInput;
        s.capture = (io_ / ("child" + std::to_string(++runs_))).string();
        return s;
    }

    // The contents of every file below the test's folder.
    std::map<std::string, Bytes> contents() const {
        std::map<std::string, Bytes> out;
        for (const auto& [name, type] : kinds()) {
            if (type == fs::file_type::regular) out[name] = readFile((dir_ / name).string());
        }
        return out;
    }

    // Waits for a run's own folder in `folder`, which it makes before it
    // reads its input; with `temporary`, for a temporary file in it.
    bool ownFolderAppears(const std::string& folder, bool temporary = false) {
        for (int tries = 0; tries < 2000; ++tries) {
            std::error_code ec;  // the tool may not have made the folder yet
            for (fs::directory_iterator it(dir_ / folder, ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (it->path().filename().string().rfind(".veilwash-", 0) != 0) continue;
                if (!temporary || fs::exists(it->path() / "0", ec)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool temporaryAppears(const std::string& folder) { return ownFolderAppears(folder, true); }

    // An input larger than any pipe holds: once the first part is fed, the
    // tool is reading it, past every check and lock.
    static constexpr std::int32_t kPipeSide = 512;
    static Image pipeInput() { return patterned(kPipeSide, kPipeSide, 5); }
    static Bytes firstPart(const Image& image) {
        return Bytes(image.rgba.begin(), image.rgba.begin() + image.rgba.size() * 3 / 4);
    }
    static Bytes lastPart(const Image& image) {
        return Bytes(image.rgba.begin() + image.rgba.size() * 3 / 4, image.rgba.end());
    }

    // An earlier run's sheet and two frames.
    void earlierRun() {
        save(patterned(4, 4, 3), Format::Png, "in.png");
        expectDone(run({at("in.png"), "--sheet", at("sheet.png"), "--frames", at("frames"),
                        "--duration", "0.1", "--fps", "10"}));
    }

    fs::path dir_, io_;
    int runs_ = 0;
};

// Output files' tests: the same fixture under the name their filters use.
class Outputs : public RenderTool {};

}  // namespace rendertest
