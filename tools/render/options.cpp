/*
 * Turns the command line into an Options and writes the --help text, both from one table of
 * entries. parseOptions matches each word with an entry, finds its value and lets apply store it
 * through the entry's target: a member of Options, or a function for options that need more than a
 * plain store. Values are checked one by one as they are stored; what depends on several options
 * waits for checkComplete, after the last word. What cannot be accepted is thrown as a UsageError.
 */
#include "options.h"

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>
#include <vector>

#include "veilwash.h"

#include "errors.h"
#include "numbers.h"
#include "timing.h"

namespace vwrender {
namespace {

// A positive count an option may take; larger values are surely mistakes.
constexpr std::int32_t kMaxCount = 10000;

// Takes negative numbers and 0 too, which --time relies on; positive() narrows this for the
// options that must be above 0.
double decimal(const std::string& option, const std::string& text) {
    double v = 0.0;
    if (!readDecimal(text, v)) {
        throw UsageError(option + ": not a number: '" + text + "'");
    }
    return v;
}

double positive(const std::string& option, const std::string& text) {
    const double v = decimal(option, text);
    // Written as a negation so that a value which compares false with everything would be refused
    // as well.
    if (!(v > 0.0)) {
        throw UsageError(option + " must be greater than 0: '" + text + "'");
    }
    return v;
}

std::int32_t count(const std::string& option, const std::string& text,
                   std::int32_t max = kMaxCount) {
    std::int32_t v = 0;
    // readCount lets 0 through, so the lower bound is tested here.
    if (!readCount(text, max, v) || v < 1) {
        throw UsageError(option + ": not a whole number from 1 to " + std::to_string(max) + ": '" +
                         text + "'");
    }
    return v;
}

// A module parameter as the module reads it: one of its five names, a
// flag as exactly "true" or "false", numbers as the tool writes them.
void checkParam(const std::string& name, const std::string& value) {
    // Only builds the error, with the parameter's name and value filled in; the callers throw it.
    const auto wants = [&](const char* what) {
        return UsageError("--param " + name + " wants " + what + ", not '" + value + "'");
    };
    if (name == "fadein" || name == "alphafade") {
        if (value != "true" && value != "false") throw wants("true or false");
    } else if (name == "duration") {
        // The number is only tested, then dropped: the parameter is passed on as text. Unlike
        // --duration, 0 and negative values are accepted.
        double v = 0.0;
        if (!readDecimal(value, v)) throw wants("a number");
    } else if (name == "width" || name == "height") {
        // readCount knows no sign, so one leading minus is skipped: "-5" is tested as "5", while
        // "--5" fails on its second minus. The range is -2147483647 to 2147483647.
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

// Runs once all words are read, since options may come in any order: --fps after --duration
// changes the frame count, and an output may be named last.
void checkComplete(const Options& o) {
    if (o.input.empty()) {
        throw UsageError("no input: give an image file, or - with --size for raw RGBA");
    }
    if (o.framesDir.empty() && o.sheet.empty() && !o.rawOut) {
        throw UsageError("nothing to write: give --frames DIR, --sheet FILE.png or --raw");
    }
    // A sheet alone renders only its own frames, of however long a clip.
    const bool everyFrame = !o.framesDir.empty() || o.rawOut;
    // --frames and --raw write every frame, so either one brings the lower limit of 1000000, even
    // beside a sheet. A sheet alone may span a clip of 10^12 frames.
    const std::int64_t maxFrames = everyFrame ? Defaults::kMaxFrames : Defaults::kMaxSheetClip;
    // With --time there is a single frame, so the clip's length does not matter.
    if (!o.oneFrame && clipFrameCount(o.duration, o.fps) > maxFrames) {
        throw UsageError("--duration " + formatNumber(o.duration) + " at --fps " +
                         formatNumber(o.fps) + " gives more than " + std::to_string(maxFrames) +
                         " frames");
    }
}

using Apply = void (*)(Options& o, const std::string& value);

// One option: where the parser puts its value and what --help says of it.
// A flag takes no value; an entry that sets nothing is a heading.
struct Entry {
    // For an option, the exact word that selects it, dashes included; for a heading, its text,
    // where "" gives just a blank line.
    const char* name;
    const char* alias;
    // The value's name in --help. Null marks a flag, and parseOptions then takes no value; apply
    // also picks its wording for an empty path by this name.
    const char* value;
    // The type held here decides how the text is read: a double must be above 0, an int32 must lie
    // from 1 to kMaxCount, a string must not be empty, and an Apply function makes its own checks.
    std::variant<std::monostate, bool Options::*, double Options::*, std::int32_t Options::*,
                 std::string Options::*, Apply>
        target;
    std::string help;  // lines after the first continue under it
};

void fade(Options& o, const std::string& v) {
    if (v != "in" && v != "out") throw UsageError("--fade must be 'in' or 'out', not '" + v + "'");
    o.fadeIn = v == "in";
}

// Has its own function because it sets two members: `oneFrame` tells a given time of 0 from none
// given.
void time(Options& o, const std::string& v) {
    o.time = decimal("--time", v);
    o.oneFrame = true;
}

void param(Options& o, const std::string& v) {
    // Splits at the first '=', so a later one belongs to the value. "=5" has no name and is
    // refused here; an empty value is left to checkParam.
    const std::size_t sep = v.find('=');
    if (sep == std::string::npos || sep == 0) {
        throw UsageError("--param wants NAME=VALUE, not '" + v + "'");
    }
    checkParam(v.substr(0, sep), v.substr(sep + 1));
    // Appended, not replaced: repeated parameters all stay, in the order given.
    o.params.emplace_back(v.substr(0, sep), v.substr(sep + 1));
}

void size(Options& o, const std::string& v) {
    if (!readDimensions(v, o.width, o.height)) {
        throw UsageError("--size wants WIDTHxHEIGHT in pixels, such as 640x480, not '" + v + "'");
    }
    // --size also says what the input is: from here on it counts as raw RGBA, not as a picture
    // file.
    o.raw = true;
}

void maxPixels(Options& o, const std::string& v) {
    // Needs its own upper bound, as kMaxCount would stop at 10000 pixels. One below
    // VEILWASH_MAX_PIXELS is the largest count a frame may have.
    o.maxPixels = count("--max-pixels", v, static_cast<std::int32_t>(VEILWASH_MAX_PIXELS - 1));
}

// The order here is the order in --help. The entries are built on the first call and live until
// the program ends, so references to them stay valid.
const std::vector<Entry>& table() {
    using D = Defaults;
    using O = Options;
    // These put the defaults into the help texts from the same constants that Options starts with,
    // so the two cannot drift apart.
    const auto n = [](double v) { return formatNumber(v); };
    const auto i = [](std::int64_t v) { return std::to_string(v); };
    static const std::vector<Entry> entries = {
        {"Fade:", nullptr, nullptr, {}, ""},
        {"--fade", nullptr, "in|out", fade,
         "fade in (from black or transparent) or out (default: in)"},
        {"--alpha", nullptr, nullptr, &O::alpha, "fade the alpha byte instead of the colour bytes"},
        {"--duration", nullptr, "SECONDS", &O::duration,
         "length of the fade (default: " + n(D::kDuration) + "); the clip has at most\n" +
             i(D::kMaxFrames) + " frames, " + i(D::kMaxSheetClip) + " for a sheet alone"},
        {"--fps", nullptr, "N", &O::fps,
         "frames per second; frame i lies at i / N seconds, and\nthe clip runs from 0 to the "
         "duration (default: " +
             n(D::kFps) + ")"},
        {"--time", nullptr, "T", time,
         "render only the frame at time T seconds; with --frames\nit is frame-0000.png, and the "
         "folder's other frames go"},
        {"--param", nullptr, "NAME=VALUE", param,
         "set a module parameter: fadein or alphafade (true or\nfalse), duration, width or height "
         "(numbers); applied\nafter the options above, so it overrides them; may be\nrepeated"},
        {"Input:", nullptr, nullptr, {}, ""},
        {"--size", nullptr, "WxH", size, "INPUT is one raw RGBA frame of W x H pixels"},
        {"--max-pixels", nullptr, "N", maxPixels,
         "refuse a picture whose header gives more pixels\n(default: " + i(D::kMaxPixels) + ")"},
        // helpText() adds the default, which is known only at run time.
        {"--module", nullptr, "PATH", &O::module, "the module to load"},
        {"Output, at least one:", nullptr, nullptr, {}, ""},
        {"--frames", nullptr, "DIR", &O::framesDir,
         "numbered PNG frames DIR/frame-0000.png, ... (DIR is created)"},
        {"--sheet", nullptr, "FILE.png", &O::sheet,
         "contact sheet of evenly spaced frames, transparency\ndrawn over a checkerboard"},
        {"--raw", nullptr, nullptr, &O::rawOut,
         "raw RGBA frames, one after the other, to standard output"},
        {"Contact sheet:", nullptr, nullptr, {}, ""},
        {"--sheet-frames", nullptr, "N", &O::sheetFrames,
         "frames on the sheet (default: " + i(D::kSheetFrames) + ")"},
        {"--columns", nullptr, "N", &O::columns,
         "frames per row (default: " + i(D::kColumns) + ")"},
        {"--tile-size", nullptr, "PX", &O::tileSize,
         "larger frames are scaled down to fit PX x PX\n(default: " + i(D::kTileSize) + ")"},
        {"", nullptr, nullptr, {}, ""},
        {"--quiet", "-q", nullptr, &O::quiet, "no progress bar (it is shown only on a terminal)"},
        {"--help", "-h", nullptr, &O::help, "this text"},
        {"--version", nullptr, nullptr, &O::version, "the version"},
    };
    return entries;
}

// Puts `value` where `e` says.
void apply(const Entry& e, const std::string& name, const std::string& value, Options& o) {
    // What a path option needs, by the name --help gives its value.
    const std::string v = e.value != nullptr ? e.value : "";
    // Used only when a path is empty: "--sheet=" gives "--sheet needs a file name".
    const char* what = v == "DIR" ? "a folder" : v == "PATH" ? "a path" : "a file name";
    // The branch is chosen at compile time for each target type, as an assignment written for one
    // member type would not compile for the others. A heading matches no branch and sets nothing.
    std::visit(
        [&](auto target) {
            using T = decltype(target);
            if constexpr (std::is_same_v<T, bool Options::*>) {
                o.*target = true;
            } else if constexpr (std::is_same_v<T, double Options::*>) {
                o.*target = positive(name, value);
            } else if constexpr (std::is_same_v<T, std::int32_t Options::*>) {
                o.*target = count(name, value);
            } else if constexpr (std::is_same_v<T, std::string Options::*>) {
                if (value.empty()) throw UsageError(name + " needs " + what);
                o.*target = value;
            } else if constexpr (std::is_same_v<T, Apply>) {
                target(o, value);
            }
        },
        e.target);
}

}  // namespace

// Starts at 1 because words[0] is the program's own name. Apart from outputs, an option may be
// repeated: the last value stands, and --param adds up.
Options parseOptions(const std::vector<std::string>& words) {
    Options o;
    bool optionsEnded = false;
    std::set<std::string> outputs;
    for (std::size_t next = 1; next < words.size();) {
        const std::string& word = words[next++];
        // A lone "-" is an input (standard input), not an option. After "--" even a word such as
        // "-x.png" is one.
        if (optionsEnded || word == "-" || word.substr(0, 1) != "-") {
            if (!o.input.empty()) {
                throw UsageError("more than one input: '" + o.input + "' and '" + word + "'");
            }
            o.input = word;
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // The value after '=' in the same word, else the next word.
        const std::size_t eq = word.substr(0, 2) == "--" ? word.find('=') : std::string::npos;
        // With no '=', `eq` is npos and the name is the whole word. "--param=fadein=true" is cut
        // at its first '=', which leaves "fadein=true" for param() to split. Short options take no
        // '=': "-q=1" is looked up whole and not found.
        const std::string name = word.substr(0, eq);
        const auto& entries = table();
        // Names must match in full: there are no abbreviations, and headings are passed over.
        const auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) {
            return x.target.index() != 0 && (name == x.name || (x.alias && name == x.alias));
        });
        if (e == entries.end()) {
            throw UsageError("unknown option '" + name + "'");
        }
        // An output given twice would silently lose the first.
        const bool output = name == "--frames" || name == "--sheet" || name == "--raw";
        // insert() reports false in `second` when the name is already in the set.
        if (output && !outputs.insert(name).second) {
            throw UsageError(name + " is given more than once");
        }
        std::string value;
        // Even an empty value is refused for a flag: "--quiet=" fails like "--quiet=1".
        if (e->value == nullptr && eq != std::string::npos) {
            throw UsageError(name + " takes no value");
        } else if (e->value != nullptr && eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else if (e->value != nullptr) {
            if (next == words.size()) throw UsageError(name + " needs a value");
            // Taken as it is, even with a leading dash, so "--time -1" reads -1 and does not look
            // for an option "-1".
            value = words[next++];
        }
        apply(*e, name, value, o);
        // The rest of the line is not checked.
        if (o.help || o.version) return o;
    }
    checkComplete(o);
    return o;
}

// The literals are joined at compile time, so VEILWASH_RENDER_VERSION must itself be a string
// literal.
std::string versionText() { return "veilwash-render " VEILWASH_RENDER_VERSION "\n"; }

std::string helpText(const std::string& defaultModule) {
    std::string text =
        "Usage: veilwash-render [options] INPUT\n"
        "Fades a picture in or out through the veilwash module and writes the frames.\n"
        "\n"
        "INPUT is a PNG or JPEG file, or with --size one raw RGBA frame;\n"
        "'-' reads standard input.\n";
    // Where the descriptions begin. The longest heads, such as "  --duration SECONDS", have 20
    // characters, which leaves the two spaces the padding below asks for.
    constexpr std::size_t kColumn = 22;
    for (const Entry& e : table()) {
        if (e.target.index() == 0) {
            text += std::string("\n") + e.name + (e.name[0] != '\0' ? "\n" : "");
            continue;
        }
        std::string head = std::string("  ") + e.name +
                           (e.alias ? std::string(", ") + e.alias : "") +
                           (e.value ? std::string(" ") + e.value : "");
        std::string help = e.help;
        // Added to a copy: the table is shared and built without knowing the module's path.
        if (std::string(e.name) == "--module") {
            help += "\n(default: " +
                    (defaultModule.empty() ? "none: the tool's folder is unknown"
                                           : printable(defaultModule)) +
                    ")";
        }
        // One turn per line of help. At the last line find() gives npos, which min() turns into
        // the text's length; `at` then becomes one more than that and ends the loop.
        for (std::size_t at = 0, end = 0; at <= help.size(); at = end + 1) {
            end = std::min(help.find('\n', at), help.size());
            // Pads the head to column 22, or by two spaces if it is too long for that. It is
            // cleared after the first line, so the following lines get 22 spaces and line up
            // below.
            head.resize(std::max(head.size() + 2, kColumn), ' ');
            text += head + help.substr(at, end - at) + "\n";
            head.clear();
        }
    }
    return text +
           "\n"
           "Exit status: 0 done, 1 failure, 2 wrong usage. Outputs are written into a\n"
           "private folder beside them, then placed once all are written and every name\n"
           "is checked: a run that fails before then leaves the earlier files as they\n"
           "were. Placement is not atomic: a failure or kill while files are renamed\n"
           "into place can leave some new and some old, each whole.\n";
}

}  // namespace vwrender
