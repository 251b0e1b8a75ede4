// Projects saved by Kdenlive 22.12 and Shotcut 22.12 with the MLT service:
// a clip trimmed at its head, a fade-in from its first frame and a fade-out
// counted from its end; then the same clip trimmed again in the editor. The
// fades are the two entries, fade in and fade out, or the earlier one entry
// twice, whose projects still render as they did.
// melt renders each project twice, with the filters and with them
// disabled, in 4:2:2; every frame with them must be the YUV fade, applied
// in the filters' order, of the frame without them at the clip's own time.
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

#include "project_text.h"
#include "support/melt.h"
#include "support/process.h"
#include "support/yuv_reference.h"

namespace {

using namespace vweditors;

// One of the clip's filters as the project holds it, times in frames.
struct ProjectFade {
    bool fadein;
    double duration;
    double start;
    bool fromEnd;
};

struct NativeCase {
    const char* name;
    const char* file;  // in tests/editors/projects/
    // The playlist rendered on its own (Kdenlive blends each track over a
    // black one); empty: the project as it is.
    const char* track;
    int blank;   // frames before the clip on its track
    int frames;  // the clip's length on the timeline
    std::vector<ProjectFade> fades;
    // The entries the editor names in the project.
    std::vector<std::string> entries;
};

void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.name; }

// Both editors' projects: a fade-in of 10 frames from the clip's start and
// a fade-out of 12 frames that ends on the clip's last frame.
const std::vector<ProjectFade> kFades = {{true, 10, 0, false}, {false, 12, 0, true}};

std::string kdenliveId(const char* id) {
    return "<property name=\"kdenlive_id\">" + std::string(id) + "</property>";
}
std::string shotcutFilter(const char* name) {
    return "<property name=\"shotcut:filter\">" + std::string(name) + "</property>";
}
const std::vector<std::string> kKdenliveOne = {kdenliveId("veilwash")};
const std::vector<std::string> kKdenliveTwo = {kdenliveId("veilwash_fadein"),
                                               kdenliveId("veilwash_fadeout")};
const std::vector<std::string> kShotcutOne = {shotcutFilter("veilwash")};
const std::vector<std::string> kShotcutTwo = {shotcutFilter("veilwashFadeIn"),
                                              shotcutFilter("veilwashFadeOut")};

const NativeCase kCases[] = {
    // Kdenlive: the clip shows source frames 40 to 97; its effects carry
    // no in or out point and MLT hands them the clip's.
    {"KdenliveSaved", "kdenlive-native.kdenlive", "playlist4", 0, 58, kFades, kKdenliveOne},
    // Its head trimmed again to frame 50, leaving a gap of 10 frames.
    {"KdenliveTrimmedAgain", "kdenlive-native-retrimmed.kdenlive", "playlist4", 10, 48, kFades,
     kKdenliveOne},
    // The two entries: source frames 60 to 97, then its head trimmed again
    // to frame 65, leaving a gap of 5.
    {"KdenliveFadeInAndOut", "kdenlive-native-fades.kdenlive", "playlist4", 0, 38, kFades,
     kKdenliveTwo},
    {"KdenliveFadeInAndOutTrimmedAgain", "kdenlive-native-fades-retrimmed.kdenlive", "playlist4", 5,
     33, kFades, kKdenliveTwo},
    // Shotcut: source frames 25 to 98, the filters given the clip's in and
    // out points.
    {"ShotcutSaved", "shotcut-native.mlt", "", 0, 74, kFades, kShotcutOne},
    // Its head trimmed again to frame 30 on the timeline: Shotcut moves the
    // filters' in points with it.
    {"ShotcutTrimmedAgain", "shotcut-native-retrimmed.mlt", "", 5, 69, kFades, kShotcutOne},
    // The two entries, on frames 0 to 98, the head then trimmed to frame 10
    // on the timeline.
    {"ShotcutFadeInAndOut", "shotcut-native-fades.mlt", "", 10, 89, kFades, kShotcutTwo},
};

// The factor at a clip time, held within the fade.
double clipFactor(const ProjectFade& f, int length, int time) {
    const double start = f.fromEnd ? length - 1 - f.start - f.duration : f.start;
    const double t = std::clamp(time - start, 0.0, f.duration);
    return f.fadein ? t / f.duration : 1.0 - t / f.duration;
}

class NativeProjects : public testing::TestWithParam<NativeCase> {
  protected:
    void SetUp() override {
        work_ = VEILWASH_EDITOR_WORK "/native/" + std::string(GetParam().name);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        ASSERT_EQ(setenv("MLT_REPOSITORY", VEILWASH_MLT_MODULES, 1), 0);
        writeRandomFrames(work_ + "/clip.rgba", 7);
        std::vector<std::string> args = rawClipInput(work_ + "/clip.rgba");
        args.insert(args.end(), {"-c:v", "rawvideo", work_ + "/clip.nut"});
        run(VEILWASH_FFMPEG, args);
    }

    void run(const std::string& program, const std::vector<std::string>& args) {
        const vwtest::Outcome o = vwtest::runProgram(program, args, "", work_ + "/run");
        ASSERT_EQ(o.status, 0) << program << ":\n" << o.out << o.err;
    }

    // The project through melt into raw 4:2:2 frames, with the filters or
    // with every veilwash filter disabled.
    std::string render(bool filtered, int total) {
        const NativeCase& c = GetParam();
        std::string project = slurp(VEILWASH_EDITOR_PROJECTS "/" + std::string(c.file));
        EXPECT_FALSE(project.empty()) << c.file;
        replaceAll(project, kSavedMediaFolder, work_);
        if (!filtered) {
            replaceAll(project, "<property name=\"mlt_service\">veilwash</property>",
                       "<property name=\"mlt_service\">veilwash</property>"
                       "<property name=\"disable\">1</property>");
        }
        if (*c.track != '\0') {
            EXPECT_TRUE(playTrackAlone(project, c.track));
        }
        const std::string name = filtered ? "faded" : "plain";
        const std::string path = work_ + "/" + name + "-" + c.file;
        std::ofstream(path, std::ios::binary) << project;
        const std::string out = work_ + "/" + name + ".yuv";
        const std::vector<std::string> args = {"-silent",
                                               path,
                                               "out=" + std::to_string(total - 1),
                                               "-consumer",
                                               "avformat:" + out,
                                               "f=rawvideo",
                                               "vcodec=rawvideo",
                                               "pix_fmt=yuyv422",
                                               "real_time=0"};
        const vwtest::Outcome o = vwtest::runMelt(args, work_ + "/run");
        log_ += vwtest::meltLog(args, o);
        EXPECT_EQ(o.status, 0) << log_;
        return slurp(out);
    }

    std::string work_;
    std::string log_;  // melt's, for a render that comes out short
};

TEST_P(NativeProjects, EveryFrameIsTheYuvFadeAtTheClipsTime) {
    const NativeCase& c = GetParam();
    if (HasFatalFailure()) return;
    const std::string project = slurp(VEILWASH_EDITOR_PROJECTS "/" + std::string(c.file));
    // What the user typed, as typed: no in point added.
    std::vector<std::string> texts = {"<property name=\"duration\">10</property>",
                                      "<property name=\"duration\">12</property>",
                                      "<property name=\"anchor\">end</property>"};
    texts.insert(texts.end(), c.entries.begin(), c.entries.end());
    for (const std::string& text : texts) {
        EXPECT_NE(project.find(text), std::string::npos) << c.file << " lacks " << text;
    }
    const int total = c.blank + c.frames;
    const std::string plain = render(false, total);
    if (HasFatalFailure()) return;
    const std::string faded = render(true, total);
    if (HasFatalFailure()) return;
    const std::size_t bytes = std::size_t{kWidth} * kHeight * 2;
    ASSERT_EQ(plain.size(), bytes * static_cast<std::size_t>(total)) << log_;
    ASSERT_EQ(faded.size(), plain.size()) << log_;
    const std::vector<vwtest::SampleKind> kinds = vwtest::yuyvKinds(kWidth, kHeight);
    for (int k = 0; k < total; ++k) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(plain.data()) + k * bytes;
        std::vector<std::uint8_t> want(first, first + bytes);
        const int time = k - c.blank;
        if (time >= 0) {
            for (const ProjectFade& f : c.fades) {
                want = vwtest::fadedSamples(std::move(want), kinds,
                                            {clipFactor(f, c.frames, time), false, false});
            }
        }
        const auto* got = reinterpret_cast<const std::uint8_t*>(faded.data()) + k * bytes;
        const auto at = std::mismatch(want.begin(), want.end(), got).first - want.begin();
        EXPECT_EQ(at, static_cast<std::ptrdiff_t>(bytes))
            << "frame " << k << " (clip time " << time << ") differs at byte " << at;
    }
    // The fade-out ends in black on the clip's last frame: luma 16.
    const auto* last = reinterpret_cast<const std::uint8_t*>(faded.data()) + (total - 1) * bytes;
    EXPECT_EQ(last[0], 16);
}

INSTANTIATE_TEST_SUITE_P(Editors, NativeProjects, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NativeCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
