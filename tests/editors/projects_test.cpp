// Projects saved by Kdenlive 22.12 and Shotcut 22.12, rendered by melt as
// the editors render them: every frame must be the module's own frame at
// the time the editor's MLT graph passes to the plug-in. The projects hold
// a picture clip and a video clip whose head is trimmed, each with the
// effect; their media are made here, from known frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "project_text.h"
#include "support.h"
#include "support/melt.h"
#include "support/process.h"

using namespace vwfrei0r;
using vwtest::Image;
using vwtest::ModuleParams;

namespace {

using vweditors::kHeight;
using vweditors::kSavedMediaFolder;
using vweditors::kVideoFrames;
using vweditors::kWidth;
using vweditors::rawClipInput;
using vweditors::replaceAll;
using vweditors::slurp;

constexpr double kFps = 25;
constexpr std::uint32_t kPictureSeed = 1000;

// A fade as the effect's parameters give it, times in seconds.
struct Setting {
    bool fadein = true;
    bool alphafade = false;
    double duration = 1.0;
    double start = 0.0;
};

// The module's frame at the plug-in's time, held within the fade as the
// plug-in holds it.
std::vector<std::uint8_t> heldFrame(const vwtest::Image& image, const Setting& s, double time) {
    if (!(s.duration > 0.0)) return moduleFrame(image, {1.0, s.fadein, s.alphafade}, 1.0);
    return moduleFrame(image, {s.duration, s.fadein, s.alphafade},
                       std::clamp(time - s.start, 0.0, s.duration));
}

// One clip on the timeline, as the plug-in sees it.
struct Clip {
    bool picture;     // else the video, from its frame `in`
    int in;           // the first source frame shown
    int frames;       // how many are shown
    Setting setting;  // the effect's parameters as the project holds them
    int timeOrigin;   // the plug-in's time for the clip's first frame, in frames
};

struct ProjectCase {
    const char* name;
    const char* file;  // in tests/editors/projects/
    // The playlist that holds the clips, rendered on its own: the editors
    // blend each track over a black one, which changes every pixel whose
    // alpha is not 255. Empty: the project as it is.
    const char* track;
    std::vector<Clip> clips;
    // Saved in a de_DE session: the times must be stored with a full stop,
    // and melt renders in that locale too.
    bool german = false;
};

// The times' texts as both editors store them, whatever the locale.
std::vector<std::string> timeTexts(const Clip& clip) {
    char duration[64], start[64];
    std::snprintf(duration, sizeof duration, "<property name=\"duration\">%g</property>",
                  clip.setting.duration);
    std::snprintf(start, sizeof start, "<property name=\"start\">%g</property>",
                  clip.setting.start);
    return {duration, start};
}

void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.name; }

const ProjectCase kCases[] = {
    // Saved by Kdenlive 22.12 through its own interface: the trimmed video
    // clip first. Its effect has no in point, so MLT gives it the source's
    // time: the clip's first frame, source frame 25, has time 1.0, and the
    // start of its fade was typed as source time.
    {"KdenliveSaved",
     "kdenlive-trimmed.kdenlive",
     "playlist4",
     {{false, 25, 24, {false, false, 0.5, 1.2}, 25}, {true, 0, 24, {true, true, 0.4, 0}, 0}}},
    // Saved by Shotcut 22.12 through its own interface: the filters sit on
    // the clips' producers with the clips' in and out points; Shotcut's
    // times are whole frames (12 frames: 0.48 s). Its blend of the track
    // over the black one is disabled, so the project renders as it is.
    {"ShotcutSaved",
     "shotcut-trimmed.mlt",
     "",
     {{false, 25, 24, {false, false, 0.48, 0.2}, 0}, {true, 0, 58, {true, true, 0.4, 0}, 0}}},
    // The same steps in de_DE sessions, the times typed as "0,5" in
    // Kdenlive: both editors store them with a full stop.
    {"KdenliveSavedInGerman",
     "kdenlive-trimmed-de.kdenlive",
     "playlist4",
     {{false, 25, 24, {false, false, 0.5, 1.2}, 25}, {true, 0, 24, {true, true, 0.4, 0}, 0}},
     true},
    {"ShotcutSavedInGerman",
     "shotcut-trimmed-de.mlt",
     "",
     {{false, 25, 24, {false, false, 0.48, 0.2}, 0}, {true, 0, 100, {true, true, 0.4, 0}, 0}},
     true},
};

Image videoFrame(int k) {
    Image image = Image::packed(kWidth, kHeight);
    image.fillPattern(static_cast<std::uint32_t>(k + 1));
    return image;
}

Image picture() {
    Image image = Image::packed(kWidth, kHeight);
    image.fillPattern(kPictureSeed);
    return image;
}

class EditorProjects : public testing::TestWithParam<ProjectCase> {
  protected:
    void SetUp() override {
        work_ = VEILWASH_FREI0R_WORK "/projects/" + std::string(GetParam().name);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        ASSERT_EQ(setenv("FREI0R_PATH", pluginFolder().c_str(), 1), 0);
        writeRaw(work_ + "/video.rgba", kVideoFrames, videoFrame);
        writeRaw(work_ + "/picture.rgba", 1, [](int) { return picture(); });
        convert("video.rgba", "clip.nut", {"-c:v", "rawvideo", "-pix_fmt", "rgba"});
        convert("picture.rgba", "picture.png", {"-frames:v", "1", "-pix_fmt", "rgba"});
    }

    template <typename Make>
    void writeRaw(const std::string& path, int count, Make make) {
        std::ofstream out(path, std::ios::binary);
        for (int k = 0; k < count; ++k) {
            const std::vector<std::uint8_t> rows = make(k).packedRows();
            out.write(reinterpret_cast<const char*>(rows.data()),
                      static_cast<std::streamsize>(rows.size()));
        }
    }

    void convert(const std::string& in, const std::string& out, std::vector<std::string> tail) {
        std::vector<std::string> args = rawClipInput(work_ + "/" + in);
        args.insert(args.end(), tail.begin(), tail.end());
        args.push_back(work_ + "/" + out);
        run(VEILWASH_FFMPEG, args);
    }

    void run(const std::string& program, const std::vector<std::string>& args) {
        const vwtest::Outcome o = vwtest::runProgram(program, args, "", work_ + "/run");
        ASSERT_EQ(o.status, 0) << program << ":\n" << o.out << o.err;
    }

    // melt's own locale, as an editor in a de_DE session would have it.
    void speakGerman() {
        const std::string folder = VEILWASH_FREI0R_WORK "/projects/locale";
        std::filesystem::create_directories(folder);
        const vwtest::Outcome made = vwtest::runProgram(
            VEILWASH_LOCALEDEF, {"-c", "-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"}, "",
            work_ + "/localedef");
        ASSERT_LE(made.status, 1) << made.err;  // 1: made, with warnings
        ASSERT_EQ(setenv("LOCPATH", folder.c_str(), 1), 0);
        ASSERT_EQ(setenv("LC_ALL", "de_DE.UTF-8", 1), 0);
    }

    void TearDown() override {
        unsetenv("LC_ALL");
        unsetenv("LOCPATH");
    }

    std::string work_;
};

TEST_P(EditorProjects, EveryFrameIsTheModulesAtTheEditorsTime) {
    const ProjectCase& c = GetParam();
    if (HasFatalFailure()) return;
    std::string project = slurp(VEILWASH_EDITOR_PROJECTS "/" + std::string(c.file));
    ASSERT_FALSE(project.empty()) << c.file;
    for (const Clip& clip : c.clips) {
        for (const std::string& text : timeTexts(clip)) {
            EXPECT_NE(project.find(text), std::string::npos) << c.file << " lacks " << text;
        }
    }
    if (c.german) {
        speakGerman();
        if (HasFatalFailure()) return;
    }
    replaceAll(project, kSavedMediaFolder, work_);
    if (*c.track != '\0') {
        ASSERT_TRUE(vweditors::playTrackAlone(project, c.track));
    }
    const std::string projectPath = work_ + "/" + c.file;
    std::ofstream(projectPath, std::ios::binary) << project;

    int total = 0;
    for (const Clip& clip : c.clips) total += clip.frames;
    const std::string out = work_ + "/out.rgba";
    const std::vector<std::string> args = {
        "-silent",         projectPath,       "out=" + std::to_string(total - 1),
        "-consumer",       "avformat:" + out, "f=rawvideo",
        "vcodec=rawvideo", "pix_fmt=rgba",    "real_time=0"};
    const vwtest::Outcome o = vwtest::runMelt(args, work_ + "/run");
    const std::string log = vwtest::meltLog(args, o);
    ASSERT_EQ(o.status, 0) << log;

    const std::string frames = slurp(out);
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    ASSERT_EQ(frames.size(), frameBytes * static_cast<std::size_t>(total)) << log;
    std::size_t k = 0;
    for (const Clip& clip : c.clips) {
        for (int i = 0; i < clip.frames; ++i, ++k) {
            const auto* first =
                reinterpret_cast<const std::uint8_t*>(frames.data()) + k * frameBytes;
            const std::vector<std::uint8_t> frame(first, first + frameBytes);
            const Image source = clip.picture ? picture() : videoFrame(clip.in + i);
            const double time = (clip.timeOrigin + i) / kFps;
            EXPECT_EQ(firstDifference(frame, heldFrame(source, clip.setting, time), kWidth), "")
                << "frame " << k << " (clip frame " << i << ") at " << time;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorProjects, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProjectCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
