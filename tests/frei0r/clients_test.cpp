// veilwash.so inside the real FFmpeg, melt and gst-launch-1.0: a clip of
// raw RGBA frames, each different, goes through the client, and every
// frame that comes out must be the module's own frame at the time that
// client passes for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"
#include "support/melt.h"
#include "support/process.h"

using namespace vwfrei0r;
using vwtest::Image;

namespace {

constexpr int kFrames = 64;  // 2.56 s at 25 fps: past the end of every fade below
constexpr std::int32_t kHeight = 48;

enum class Client { FFmpeg, Melt, GStreamer };

struct ClientCase {
    const char* name;
    Client client;
    std::int32_t width;
    // FFmpeg: the -vf graph; melt and gst-launch: the filter's properties.
    std::vector<std::string> filter;
    vwtest::ModuleParams fade;
    double start;
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

// The time each client passes for frame k of a 25 fps clip.
double clientTime(Client client, int k) {
    switch (client) {
    case Client::FFmpeg:  // pts * time base * 1000: milliseconds
        return static_cast<double>(k) * (1.0 / 25.0) * 1000;
    case Client::Melt:  // position from the filter's in point / fps
        return k / 25.0;
    case Client::GStreamer:  // the buffer's timestamp in ns / GST_SECOND
        return static_cast<double>(std::int64_t{k} * 40000000) / 1000000000;
    }
    return 0.0;
}

const ClientCase kCases[] = {
    {"FFmpegFadeIn", Client::FFmpeg, 320, {"frei0r=veilwash:y|n|2000|0"}, {2000, true, false}, 0},
    {"FFmpegAlphaFadeOutLater",
     Client::FFmpeg,
     320,
     {"frei0r=veilwash:n|y|1000|400"},
     {1000, false, true},
     400},
    // A width that is not a multiple of 32, padded for the filter and cropped after.
    {"FFmpegPaddedWidth",
     Client::FFmpeg,
     300,
     {"pad=w=ceil(iw/32)*32,frei0r=veilwash:y|n|2000|0,crop=300:48:0:0"},
     {2000, true, false},
     0},
    {"MeltFadeIn",
     Client::Melt,
     320,
     {"fadein=1", "duration=2", "start=0.5"},
     {2, true, false},
     0.5},
    // melt reads a bool as a number: "true" is 0, a fade-out.
    {"MeltTrueReadsAsZero",
     Client::Melt,
     300,
     {"fadein=true", "alphafade=1", "duration=1.5"},
     {1.5, false, true},
     0},
    // Slices of each frame from many threads, on one instance a slice high.
    {"MeltSlices",
     Client::Melt,
     320,
     {"fadein=0", "duration=2", "start=0.3", "threads=0"},
     {2, false, false},
     0.3},
    {"GStreamerFadeIn",
     Client::GStreamer,
     320,
     {"fadein=true", "duration=2", "start=0.4"},
     {2, true, false},
     0.4},
    {"GStreamerAlphaFadeOut",
     Client::GStreamer,
     300,
     {"fadein=false", "alphafade=true", "duration=1"},
     {1, false, true},
     0},
};

void append(std::vector<std::string>& args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Clients : public testing::TestWithParam<ClientCase> {
  protected:
    void SetUp() override {
        const ClientCase& c = GetParam();
        work_ = VEILWASH_FREI0R_WORK "/" + std::string(c.name);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        ASSERT_EQ(setenv("FREI0R_PATH", pluginFolder().c_str(), 1), 0);
        std::ofstream clip(work_ + "/in.rgba", std::ios::binary);
        for (int k = 0; k < kFrames; ++k) {
            images_.push_back(Image::packed(c.width, kHeight));
            images_.back().fillPattern(static_cast<std::uint32_t>(k + 1));
            const std::vector<std::uint8_t> rows = images_.back().packedRows();
            clip.write(reinterpret_cast<const char*>(rows.data()),
                       static_cast<std::streamsize>(rows.size()));
        }
    }

    void run(const std::string& program, const std::vector<std::string>& args) {
        const vwtest::Outcome o = vwtest::runProgram(program, args, "", work_ + "/run");
        ASSERT_EQ(o.status, 0) << program << ":\n" << o.out << o.err;
    }

    std::string size() const {
        return std::to_string(GetParam().width) + "x" + std::to_string(kHeight);
    }

    // The clip as FFmpeg reads it, to be followed by the output's options.
    std::vector<std::string> ffmpegInput() const {
        return {"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                "-f",       "rawvideo",     "-pix_fmt",  "rgba",  "-video_size",
                size(),     "-framerate",   "25",        "-i",    work_ + "/in.rgba"};
    }

    void runFFmpeg(const std::string& out) {
        std::vector<std::string> args = ffmpegInput();
        // passthrough: no frame is dropped or repeated on the way out.
        append(args, {"-vf", GetParam().filter[0], "-fps_mode", "passthrough", "-f", "rawvideo",
                      "-pix_fmt", "rgba", out});
        run(VEILWASH_FFMPEG, args);
    }

    void runMelt(const std::string& out) {
        // melt cannot read raw frames: the same frames in a NUT file.
        std::vector<std::string> convert = ffmpegInput();
        append(convert, {"-c:v", "rawvideo", "-pix_fmt", "rgba", work_ + "/in.nut"});
        run(VEILWASH_FFMPEG, convert);
        // melt 7.12 crashes at exit on a profile without a description.
        const std::string profile = work_ + "/profile";
        std::ofstream(profile) << "description=veilwash test " << size() << " 25 fps\n"
                               << "width=" << GetParam().width << "\nheight=" << kHeight
                               << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                               << "display_aspect_num=" << GetParam().width
                               << "\ndisplay_aspect_den=" << kHeight
                               << "\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=709\n";
        std::vector<std::string> args = {"-silent",         "-profile", profile,
                                         work_ + "/in.nut", "-filter",  "frei0r.veilwash"};
        args.insert(args.end(), GetParam().filter.begin(), GetParam().filter.end());
        // real_time=0: no frame is dropped to keep pace.
        append(args, {"-consumer", "avformat:" + out, "f=rawvideo", "vcodec=rawvideo",
                      "pix_fmt=rgba", "real_time=0"});
        const vwtest::Outcome o = vwtest::runMelt(args, work_ + "/run");
        log_ = vwtest::meltLog(args, o);
        ASSERT_EQ(o.status, 0) << log_;
    }

    void runGStreamer(const std::string& out) {
        // A registry of its own, scanned afresh, beside no other run's.
        ASSERT_EQ(setenv("GST_REGISTRY", (work_ + "/registry.bin").c_str(), 1), 0);
        std::vector<std::string> args = {"-q",
                                         "filesrc",
                                         "location=" + work_ + "/in.rgba",
                                         "!",
                                         "rawvideoparse",
                                         "format=rgba",
                                         "width=" + std::to_string(GetParam().width),
                                         "height=" + std::to_string(kHeight),
                                         "framerate=25/1",
                                         "!",
                                         "frei0r-filter-veilwash"};
        args.insert(args.end(), GetParam().filter.begin(), GetParam().filter.end());
        append(args, {"!", "filesink", "location=" + out});
        run(VEILWASH_GST_LAUNCH, args);
    }

    std::string work_;
    std::string log_;  // melt's, for a render that comes out short
    std::vector<Image> images_;
};

TEST_P(Clients, EveryFrameIsTheModulesAtTheClientsTime) {
    const ClientCase& c = GetParam();
    const std::string out = work_ + "/out.rgba";
    switch (c.client) {
    case Client::FFmpeg:
        runFFmpeg(out);
        break;
    case Client::Melt:
        runMelt(out);
        break;
    case Client::GStreamer:
        runGStreamer(out);
        break;
    }
    if (HasFatalFailure()) return;

    const std::string frames = slurp(out);
    const std::size_t frameBytes = static_cast<std::size_t>(c.width) * kHeight * 4;
    ASSERT_EQ(frames.size() % frameBytes, 0u) << log_;
    const std::size_t count = frames.size() / frameBytes;
    // melt's reader gives a NUT file one frame fewer than it holds.
    const std::size_t least = c.client == Client::Melt ? kFrames - 1 : kFrames;
    ASSERT_GE(count, least) << log_;
    ASSERT_LE(count, std::size_t{kFrames});
    for (std::size_t k = 0; k < count; ++k) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(frames.data()) + k * frameBytes;
        const std::vector<std::uint8_t> frame(first, first + frameBytes);
        const double time = clientTime(c.client, static_cast<int>(k));
        // Finite times: held by a clamp (the host test holds the rest).
        const double held = std::clamp(time - c.start, 0.0, c.fade.duration);
        EXPECT_EQ(firstDifference(frame, moduleFrame(images_[k], c.fade, held), c.width), "")
            << "frame " << k << " at " << time;
    }
}

INSTANTIATE_TEST_SUITE_P(Frei0r, Clients, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClientCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
