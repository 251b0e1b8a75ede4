// The command line of veilwash-render.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vwrender {

struct Defaults {
    static constexpr double kDuration = 2.0;
    static constexpr double kFps = 25.0;
    static constexpr std::int32_t kSheetFrames = 6;
    static constexpr std::int32_t kColumns = 3;
    static constexpr std::int32_t kTileSize = 320;
    static constexpr std::int64_t kMaxFrames = 1000000;
    static constexpr std::int64_t kMaxSheetClip = 1000000000000;  // frames
    static constexpr std::int32_t kMaxPixels = 100000000;
};

struct Options {
    std::string input;  // "-" reads standard input
    bool raw = false;   // --size given: the input is one raw RGBA frame
    std::int32_t width = 0, height = 0;
    std::string module;                             // empty: the module beside the tool
    std::int32_t maxPixels = Defaults::kMaxPixels;  // of a picture, by its header

    bool fadeIn = true;
    bool alpha = false;
    double duration = Defaults::kDuration;
    double fps = Defaults::kFps;
    bool oneFrame = false;  // --time
    double time = 0.0;
    std::vector<std::pair<std::string, std::string>> params;

    std::string framesDir;
    std::string sheet;
    bool rawOut = false;
    std::int32_t sheetFrames = Defaults::kSheetFrames;
    std::int32_t columns = Defaults::kColumns;
    std::int32_t tileSize = Defaults::kTileSize;

    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Throws UsageError with a one-line message for anything it cannot accept.
// With --help or --version the rest of the line is not checked.
Options parseOptions(const std::vector<std::string>& words);

std::string helpText(const std::string& defaultModule);
std::string versionText();

}  // namespace vwrender
