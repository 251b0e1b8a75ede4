// A GES project, as Pitivi keeps its timelines, with two veilwashfade
// effects on a clip whose head is trimmed: a fade-in from the clip's start
// and a fade-out that ends on its last frame, set from the start or counted
// from the clip's end. ges-launch-1.0 renders it with the effects and
// without them, in I420; every frame with them must be the YUV fade, applied
// in the effects' order, of the frame without them at the clip's own stream
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
    bool fromEnd = false;
};
const EffectFade kFades[] = {{true, 0, 400'000'000}, {false, 1'520'000'000, 440'000'000}};

// The element's factor on frame k of a clip of `frames`: the time since
// start, held within the fade, over the duration. From the end, the fade's
// last state falls `start` before the clip's last frame.
double effectFactor(const EffectFade& f, int k, int frames) {
    const std::int64_t time = std::int64_t{k} * kFrameNs;
    const std::int64_t start =
        f.fromEnd ? std::int64_t{frames - 1} * kFrameNs - std::int64_t(f.start + f.duration)
                  : std::int64_t(f.start);
    const std::int64_t t = std::clamp<std::int64_t>(time - start, 0, f.duration);
    const double q = static_cast<double>(t) / static_cast<double>(f.duration);
    return f.fadein ? q : 1.0 - q;
}

// Every frame of `faded` must be the fades, in order, of that of `plain`:
// a timeline of `blank` frames before a clip of `frames`.
void expectFades(const std::string& plain, const std::string& faded, int blank, int frames,
                 const std::vector<EffectFade>& fades) {
    const std::size_t bytes = std::size_t{kWidth} * kHeight * 3 / 2;
    ASSERT_EQ(plain.size(), bytes * (blank + frames));
    ASSERT_EQ(faded.size(), plain.size());
    const std::vector<vwtest::SampleKind> kinds = vwtest::i420Kinds(kWidth, kHeight);
    for (int k = 0; k < blank + frames; ++k) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(plain.data()) + k * bytes;
        std::vector<std::uint8_t> want(first, first + bytes);
        for (const EffectFade& f : k < blank ? std::vector<EffectFade>{} : fades) {
            want = vwtest::fadedSamples(std::move(want), kinds,
                                        {effectFactor(f, k - blank, frames), false, false});
        }
        const auto* got = reinterpret_cast<const std::uint8_t*>(faded.data()) + k * bytes;
        const auto at = std::mismatch(want.begin(), want.end(), got).first - want.begin();
        EXPECT_EQ(at, static_cast<std::ptrdiff_t>(bytes))
            << "frame " << k << " differs at byte " << at;
    }
    // Black on the clip's first and last frames: luma 16.
    EXPECT_EQ(faded[blank * bytes], 16);
    EXPECT_EQ(static_cast<std::uint8_t>(faded[(blank + frames - 1) * bytes]), 16);
}

std::string withoutEffects(const std::string& project) {
    return std::regex_replace(project, std::regex("<effect [^]*?</effect>"), "");
}

class GesProject : public testing::Test {
  protected:
    void SetUp() override {
        // A folder for each test: ctest runs them side by side.
        work_ = VEILWASH_EDITOR_WORK "/ges/" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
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
        run(VEILWASH_GES_LAUNCH, {"-q", "-l", "file://" + path, "--videosink",
                                  "filesink location=" + out, "--audiosink", "fakesink"});
        return slurp(out);
    }

    std::string savedProject(const char* file = "ges-veilwash.xges") {
        std::string project = slurp(VEILWASH_EDITOR_PROJECTS "/" + std::string(file));
        replaceAll(project, kSavedMediaFolder, work_);
        return project;
    }

    std::string work_;
};

TEST_F(GesProject, EveryFrameIsTheYuvFadeAtTheClipsStreamTime) {
    if (HasFatalFailure()) return;
    const std::string project = savedProject();
    ASSERT_FALSE(project.empty());
    const std::string faded = render("faded", project);
    if (HasFatalFailure()) return;
    const std::string plain = render("plain", withoutEffects(project));
    if (HasFatalFailure()) return;
    expectFades(plain, faded, 0, kClipFrames, {std::begin(kFades), std::end(kFades)});
}

// The fade-out of the project counted from the clip's end, with offset 0,
// through the trims Pitivi makes: the head (inpoint later, duration
// shorter) and the tail. GES hands the effect a segment from the clip's
// inpoint to its inpoint plus duration, at stream time 0: its end is the
// clip's end.
TEST_F(GesProject, AnEndAnchoredFadeOutEndsOnTheLastFrameThroughTrims) {
    if (HasFatalFailure()) return;
    struct Trim {
        const char* name;
        std::uint64_t inpoint;
        int frames;
    };
    const Trim trims[] = {{"as saved", 1'000'000'000, kClipFrames},
                          {"head trimmed", 1'400'000'000, kClipFrames - 10},
                          {"tail trimmed", 1'000'000'000, kClipFrames - 13}};
    const EffectFade fadeOut{false, 0, 440'000'000, true};
    std::string project = savedProject();
    ASSERT_FALSE(project.empty());
    replaceAll(project, "fade-in=false start=1520000000", "fade-in=false anchor=end");
    replaceAll(project, "VeilwashFade::start=(guint64)1520000000",
               "VeilwashFade::start=(guint64)0, VeilwashFade::anchor=(int)1");
    for (const Trim& trim : trims) {
        SCOPED_TRACE(trim.name);
        const std::string duration = std::to_string(std::uint64_t(trim.frames) * kFrameNs);
        const std::string trimmed = std::regex_replace(
            project, std::regex("duration='2000000000' inpoint='1000000000'"),
            "duration='" + duration + "' inpoint='" + std::to_string(trim.inpoint) + "'");
        ASSERT_EQ(setenv("GST_DEBUG", "veilwashfade:5", 1), 0);
        ASSERT_EQ(setenv("GST_DEBUG_NO_COLOR", "1", 1), 0);
        ASSERT_EQ(setenv("GST_DEBUG_FILE", (work_ + "/debug.log").c_str(), 1), 0);
        const std::string faded = render("faded", trimmed);
        unsetenv("GST_DEBUG");
        unsetenv("GST_DEBUG_FILE");
        if (HasFatalFailure()) return;
        const std::string plain = render("plain", withoutEffects(trimmed));
        if (HasFatalFailure()) return;
        expectFades(plain, faded, 0, trim.frames, {kFades[0], fadeOut});

        // The last segment each effect was handed: the clip's source span.
        const std::string log = slurp(work_ + "/debug.log");
        const std::size_t last = log.rfind("segment time segment");
        ASSERT_NE(last, std::string::npos) << log;
        const std::string line = log.substr(last, log.find('\n', last) - last);
        const auto clock = [](std::uint64_t ns) {
            char text[32];
            std::snprintf(text, sizeof text, "%u:%02u:%02u.%09u", unsigned(ns / 3'600'000'000'000),
                          unsigned(ns / 60'000'000'000 % 60), unsigned(ns / 1'000'000'000 % 60),
                          unsigned(ns % 1'000'000'000));
            return std::string(text);
        };
        const std::uint64_t stop = trim.inpoint + std::uint64_t(trim.frames) * kFrameNs;
        EXPECT_NE(line.find("start=" + clock(trim.inpoint) + ","), std::string::npos) << line;
        EXPECT_NE(line.find("stop=" + clock(stop) + ","), std::string::npos) << line;
        EXPECT_NE(line.find("time=0:00:00.000000000,"), std::string::npos) << line;
    }
}

// Saved by Pitivi 2022.06 with its veilwash plug-in (see the projects'
// README): the fade-in's start typed as the timecode 00:01.000 and its
// duration as 0.4 seconds, a fade-out counted from the clip's end typed as
// 0.44, then the clip's head trimmed by 0.4 s, leaving a gap before it.
TEST_F(GesProject, APitiviProjectWithAnEndAnchoredFadeOut) {
    if (HasFatalFailure()) return;
    const std::string project = savedProject("pitivi-fades.xges");
    ASSERT_FALSE(project.empty());
    for (const char* typed :
         {"VeilwashFade::start=(guint64)1000000000", "VeilwashFade::duration=(guint64)400000000",
          "VeilwashFade::duration=(guint64)440000000", "VeilwashFade::anchor=(int)1",
          "start='400000000' duration='1600000000' inpoint='1400000000'"}) {
        EXPECT_NE(project.find(typed), std::string::npos) << typed;
    }
    const std::string faded = render("faded", project);
    if (HasFatalFailure()) return;
    const std::string plain = render("plain", withoutEffects(project));
    if (HasFatalFailure()) return;
    // The top effect, Pitivi's first, comes last: GES stacks effects over the
    // source in priority order.
    expectFades(plain, faded, 10, 40,
                {{false, 0, 440'000'000, true}, {true, 1'000'000'000, 400'000'000}});
}

}  // namespace
