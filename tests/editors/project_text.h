// A saved project's media, and its text, read whole and edited before
// melt plays it.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vweditors {

// The media the editors saved their projects with: a video of 100 frames
// of 64 x 48 at 25 fps, in this folder, which the tests replace with their
// own.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kVideoFrames = 100;
inline const std::string kSavedMediaFolder = "/tmp/veilwash-media";

// kVideoFrames frames of RGBA bytes from the seed, each frame different.
inline void writeRandomFrames(const std::string& path, unsigned seed) {
    std::ofstream raw(path, std::ios::binary);
    std::mt19937 bytes(seed);
    for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight * 4 * kVideoFrames; ++i) {
        raw.put(static_cast<char>(bytes()));
    }
}

// FFmpeg's arguments up to its output's: no prompts, errors only, and the
// input `path`, raw RGBA frames of the media's size at 25 fps.
inline std::vector<std::string> rawClipInput(const std::string& path) {
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    return {"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
            "-f",       "rawvideo",     "-pix_fmt",  "rgba",  "-video_size",
            size,       "-framerate",   "25",        "-i",    path};
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// MLT's XML reader plays the last producer of the document: a tractor of
// the one playlist `track`, added at the end, plays that track alone.
inline bool playTrackAlone(std::string& project, const std::string& track) {
    const std::size_t end = project.rfind("</mlt>");
    if (end == std::string::npos) return false;
    project.insert(
        end, "<tractor id=\"veilwash_clips\"><track producer=\"" + track + "\"/></tractor>\n");
    return true;
}

}  // namespace vweditors
