// A GES project, as Pitivi keeps its timelines, with two veilwashfade
// effects on a clip whose head is trimmed: a fade-in from the clip's start
// and a fade-out that ends on its last frame. ges-launch-1.0 renders it
// with the effects and without them, in I420; every frame with them must be
// the YUV fade, applied in the effects' order, of the frame without them at
// the clip's own stream time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "project_text.h"
#include "support/process.h"
#include "support/yuv_reference.h"

namespace {

using namespace vweditors;

constexpr std::uint64_t kFrameNs = 40'000'000;  // 25 fps
constexpr int kClipFrames = 50;                 // source frames 25 to 74

// The effects as the project holds them, in nanoseconds.
struct EffectFade {
    bool fadein;
    std::uint64_t start;
    std::uint64_t duration;
};
const EffectFade kFades[] = {{true, 0, 400'000'000}, {false, 1'520'000'000, 440'000'000}};

// The element's factor at a stream time: the time since start, held within
// the fade, over the duration.
double effectFactor(const EffectFade& f, std::uint64_t time) {
    const std::uint64_t t = time > f.start ? std::min(time - f.start, f.duration) : 0;
    const double q = static_cast<double>(t) / static_cast<double>(f.duration);
    return f.fadein ? q : 1.0 - q;
}

class GesProject : public testing::Test {
  protected:
    void SetUp() override {
        work_ = VEILWASH_EDITOR_WORK "/ges";
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        ASSERT_EQ(setenv("GST_PLUGIN_PATH", VEILWASH_GST_PLUGINS, 1), 0);
        ASSERT_EQ(setenv("GST_REGISTRY", (work_ + "/registry.bin").c_str(), 1), 0);
        writeRandomFrames(work_ + "/clip.rgba", 11);
        std::vector<std::string> args = rawClipInput(work_ + "/clip.rgba");
        args.insert(args.end(), {"-c:v", "rawvideo", "-pix_fmt", "yuv420p", work_ + "/clip.mkv"});
        run(VEILWASH_FFMPEG, args);
    }

    void run(const std::string& program, const std::vector<std::string>& args) {
        const vwtest::Outcome o = vwtest::runProgram(program, args, "", work_ + "/run");
        ASSERT_EQ(o.status, 0) << program << ":\n" << o.out << o.err;
    }

    std::string render(const std::string& name, const std::string& project) {
        const std::string path = work_ + "/" + name + ".xges";
        std::ofstream(path, std::ios::binary) << project;
        const std::string out = work_ + "/" + name + ".yuv";
        run(VEILWASH_GES_LAUNCH,
            {"-q", "-l", "file://" + path, "--videosink", "filesink location=" + out});
        return slurp(out);
    }

    std::string work_;
};

TEST_F(GesProject, EveryFrameIsTheYuvFadeAtTheClipsStreamTime) {
    if (HasFatalFailure()) return;
    std::string project = slurp(VEILWASH_EDITOR_PROJECTS "/ges-veilwash.xges");
    ASSERT_FALSE(project.empty());
    replaceAll(project, kSavedMediaFolder, work_);
    const std::string faded = render("faded", project);
    if (HasFatalFailure()) return;
    const std::string plain =
        render("plain", std::regex_replace(project, std::regex("<effect [^]*?</effect>"), ""));
    if (HasFatalFailure()) return;

    const std::size_t bytes = std::size_t{kWidth} * kHeight * 3 / 2;
    ASSERT_EQ(plain.size(), bytes * kClipFrames);
    ASSERT_EQ(faded.size(), plain.size());
    const std::vector<vwtest::SampleKind> kinds = vwtest::i420Kinds(kWidth, kHeight);
    for (int k = 0; k < kClipFrames; ++k) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(plain.data()) + k * bytes;
        std::vector<std::uint8_t> want(first, first + bytes);
        for (const EffectFade& f : kFades) {
            want = vwtest::fadedSamples(std::move(want), kinds,
                                        {effectFactor(f, k * kFrameNs), false, false});
        }
        const auto* got = reinterpret_cast<const std::uint8_t*>(faded.data()) + k * bytes;
        const auto at = std::mismatch(want.begin(), want.end(), got).first - want.begin();
        EXPECT_EQ(at, static_cast<std::ptrdiff_t>(bytes))
            << "frame " << k << " differs at byte " << at;
    }
    // Black on the clip's first and last frames: luma 16.
    EXPECT_EQ(faded[0], 16);
    EXPECT_EQ(static_cast<std::uint8_t>(faded[(kClipFrames - 1) * bytes]), 16);
}

}  // namespace
