#include "options.h"

#include <set>
#include <string_view>

#include "veilwash.h"

#include "errors.h"
#include "numbers.h"
#include "timing.h"

namespace vwrender {
namespace {

// A positive count an option may take; larger values are surely mistakes.
constexpr std::int32_t kMaxCount = 10000;

class Reader {
  public:
    Reader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    bool more() const { return next_ < argc_; }
    std::string_view take() { return argv_[next_++]; }

    // The value of `option`: after '=' in the same word, else the next word.
    std::string value(std::string_view option, const std::string_view* inlineValue) {
        if (inlineValue != nullptr) {
            return std::string(*inlineValue);
        }
        if (!more()) {
            throw UsageError(std::string(option) + " needs a value");
        }
        return std::string(take());
    }

  private:
    int argc_;
    const char* const* argv_;
    int next_ = 1;
};

double decimal(std::string_view option, const std::string& text) {
    double v = 0.0;
    if (!readDecimal(text, v)) {
        throw UsageError(std::string(option) + ": not a number: '" + text + "'");
    }
    return v;
}

double positiveDecimal(std::string_view option, const std::string& text) {
    const double v = decimal(option, text);
    if (!(v > 0.0)) {
        throw UsageError(std::string(option) + " must be greater than 0: '" + text + "'");
    }
    return v;
}

std::int32_t count(std::string_view option, const std::string& text) {
    std::int32_t v = 0;
    if (!readCount(text, kMaxCount, v) || v < 1) {
        throw UsageError(std::string(option) + ": not a whole number from 1 to " +
                         std::to_string(kMaxCount) + ": '" + text + "'");
    }
    return v;
}

// A module parameter as the module reads it: one of its five names, a
// flag as exactly "true" or "false", numbers as the tool writes them.
void checkParam(const std::string& name, const std::string& value) {
    const auto wants = [&](const char* what) {
        return UsageError("--param " + name + " wants " + what + ", not '" + value + "'");
    };
    if (name == "fadein" || name == "alphafade") {
        if (value != "true" && value != "false") throw wants("true or false");
    } else if (name == "duration") {
        double v = 0.0;
        if (!readDecimal(value, v)) throw wants("a number");
    } else if (name == "width" || name == "height") {
        const std::size_t digits = value.substr(0, 1) == "-" ? 1 : 0;
        std::int32_t v = 0;
        if (!readCount(std::string_view(value).substr(digits), 0x7fffffff, v)) {
            throw wants("a whole number");
        }
    } else {
        throw UsageError("--param: the module has no parameter '" + name +
                         "' (it has fadein, alphafade, duration, width and height)");
    }
}

void checkComplete(const Options& o) {
    if (o.input.empty()) {
        throw UsageError("no input: give an image file, or - with --size for raw RGBA");
    }
    if (o.framesDir.empty() && o.sheet.empty() && !o.rawOut) {
        throw UsageError("nothing to write: give --frames DIR, --sheet FILE.png or --raw");
    }
    // A sheet alone renders only its own frames, of however long a clip.
    const bool everyFrame = !o.framesDir.empty() || o.rawOut;
    if (!o.oneFrame && clipFrameCount(o.duration, o.fps) >
                           (everyFrame ? Defaults::kMaxFrames : Defaults::kMaxSheetClip)) {
        throw UsageError("--duration " + formatNumber(o.duration) + " at --fps " +
                         formatNumber(o.fps) + " gives more than " +
                         std::to_string(everyFrame ? Defaults::kMaxFrames
                                                   : Defaults::kMaxSheetClip) +
                         " frames");
    }
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
    Options o;
    Reader in(argc, argv);
    bool optionsEnded = false;
    std::set<std::string> outputs;
    while (in.more()) {
        const std::string_view word = in.take();
        if (optionsEnded || word == "-" || word.substr(0, 1) != "-") {
            if (!o.input.empty()) {
                throw UsageError("more than one input: '" + o.input + "' and '" +
                                 std::string(word) + "'");
            }
            o.input = std::string(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = word;
        std::string_view inlineValue;
        const std::string_view* given = nullptr;
        const std::size_t eq = word.find('=');
        if (word.substr(0, 2) == "--" && eq != std::string_view::npos) {
            name = word.substr(0, eq);
            inlineValue = word.substr(eq + 1);
            given = &inlineValue;
        }
        auto value = [&] { return in.value(name, given); };
        auto flag = [&](bool& target) {
            if (given != nullptr) {
                throw UsageError(std::string(name) + " takes no value");
            }
            target = true;
        };
        auto path = [&](const char* what) {
            std::string v = value();
            if (v.empty()) {
                throw UsageError(std::string(name) + " needs " + what);
            }
            return v;
        };

        // An output given twice would silently lose the first.
        if ((name == "--frames" || name == "--sheet" || name == "--raw") &&
            !outputs.insert(std::string(name)).second) {
            throw UsageError(std::string(name) + " is given more than once");
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            return o;
        } else if (name == "--version") {
            o.version = true;
            return o;
        } else if (name == "--fade") {
            const std::string v = value();
            if (v != "in" && v != "out") {
                throw UsageError("--fade must be 'in' or 'out', not '" + v + "'");
            }
            o.fadeIn = v == "in";
        } else if (name == "--alpha") {
            flag(o.alpha);
        } else if (name == "--duration") {
            o.duration = positiveDecimal(name, value());
        } else if (name == "--fps") {
            o.fps = positiveDecimal(name, value());
        } else if (name == "--time") {
            o.time = decimal(name, value());
            o.oneFrame = true;
        } else if (name == "--param") {
            const std::string v = value();
            const std::size_t sep = v.find('=');
            if (sep == std::string::npos || sep == 0) {
                throw UsageError("--param wants NAME=VALUE, not '" + v + "'");
            }
            checkParam(v.substr(0, sep), v.substr(sep + 1));
            o.params.emplace_back(v.substr(0, sep), v.substr(sep + 1));
        } else if (name == "--size") {
            const std::string v = value();
            if (!readDimensions(v, o.width, o.height)) {
                throw UsageError("--size wants WIDTHxHEIGHT in pixels, such as 640x480, not '" + v +
                                 "'");
            }
            o.raw = true;
        } else if (name == "--module") {
            o.module = path("a path");
        } else if (name == "--frames") {
            o.framesDir = path("a folder");
        } else if (name == "--sheet") {
            o.sheet = path("a file name");
        } else if (name == "--raw") {
            flag(o.rawOut);
        } else if (name == "--sheet-frames") {
            o.sheetFrames = count(name, value());
        } else if (name == "--columns") {
            o.columns = count(name, value());
        } else if (name == "--tile-size") {
            o.tileSize = count(name, value());
        } else if (name == "--max-pixels") {
            const std::string v = value();
            if (!readCount(v, static_cast<std::int32_t>(VEILWASH_MAX_PIXELS - 1), o.maxPixels) ||
                o.maxPixels < 1) {
                throw UsageError("--max-pixels: not a whole number from 1 to " +
                                 std::to_string(VEILWASH_MAX_PIXELS - 1) + ": '" + v + "'");
            }
        } else if (name == "--quiet" || name == "-q") {
            flag(o.quiet);
        } else {
            throw UsageError("unknown option '" + std::string(name) + "'");
        }
    }
    checkComplete(o);
    return o;
}

std::string versionText() { return "veilwash-render " VEILWASH_RENDER_VERSION "\n"; }

std::string helpText(const std::string& defaultModule) {
    const std::string d = formatNumber(Defaults::kDuration);
    const std::string fps = formatNumber(Defaults::kFps);
    return "Usage: veilwash-render [options] INPUT\n"
           "Fades a picture in or out through the veilwash module and writes the frames.\n"
           "\n"
           "INPUT is a PNG or JPEG file, or with --size one raw RGBA frame;\n"
           "'-' reads standard input.\n"
           "\n"
           "Fade:\n"
           "  --fade in|out       fade in (from black or transparent) or out (default: in)\n"
           "  --alpha             fade the alpha byte instead of the colour bytes\n"
           "  --duration SECONDS  length of the fade (default: " +
           d +
           ")\n"
           "  --fps N             frames per second; frame i lies at i / N seconds, and\n"
           "                      the clip runs from 0 to the duration (default: " +
           fps +
           ")\n"
           "  --time T            render only the frame at time T seconds\n"
           "  --param NAME=VALUE  set a module parameter: fadein or alphafade (true or\n"
           "                      false), duration, width or height (numbers); applied\n"
           "                      after the options above, so it overrides them; may be\n"
           "                      repeated\n"
           "\n"
           "Input:\n"
           "  --size WxH          INPUT is one raw RGBA frame of W x H pixels\n"
           "  --module PATH       the module to load\n"
           "                      (default: " +
           (defaultModule.empty() ? std::string("none: the tool's folder is unknown")
                                  : defaultModule) +
           ")\n"
           "\n"
           "Output, at least one:\n"
           "  --frames DIR        numbered PNG frames DIR/frame-0000.png, ... (DIR is created)\n"
           "  --sheet FILE.png    contact sheet of evenly spaced frames, transparency\n"
           "                      drawn over a checkerboard\n"
           "  --raw               raw RGBA frames, one after the other, to standard output\n"
           "\n"
           "Contact sheet:\n"
           "  --sheet-frames N    frames on the sheet (default: " +
           std::to_string(Defaults::kSheetFrames) +
           ")\n"
           "  --columns N         frames per row (default: " +
           std::to_string(Defaults::kColumns) +
           ")\n"
           "  --tile-size PX      larger frames are scaled down to fit PX x PX\n"
           "                      (default: " +
           std::to_string(Defaults::kTileSize) +
           ")\n"
           "  --max-pixels N      refuse a picture whose header gives more pixels\n"
           "                      (default: " +
           std::to_string(Defaults::kMaxPixels) +
           ")\n"
           "\n"
           "  --quiet, -q         no progress bar (it is shown only on a terminal)\n"
           "  --help, -h          this text\n"
           "  --version           the version\n"
           "\n"
           "Exit status: 0 done, 1 failure, 2 wrong usage. Output files are renamed into\n"
           "place only once all are written: a failed run leaves the earlier ones as they\n"
           "were; one killed while it places them can leave some new, some old, each whole.\n";
}

}  // namespace vwrender
