// veilwash-testcard: writes the project's test card as a PNG.
// Exit status 0 done, 1 failure, 2 wrong usage.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "arguments.h"
#include "errors.h"
#include "files.h"
#include "image_io.h"
#include "numbers.h"
#include "signals.h"
#include "test_card.h"

namespace {

// Checked after readDimensions has parsed both sides, so a side of 8192 passes and 8193 is a usage
// error. The help text and the --size message spell the number out and must change with it.
constexpr std::int32_t kMaxSide = 8192;

const char kUsage[] =
    "Usage: veilwash-testcard [--size WxH] FILE.png\n"
    "Writes the veilwash test card: colour bars, a grey ramp, a hue sweep, a band\n"
    "whose alpha falls from opaque to clear, and a circle.\n"
    "  --size WxH   size in pixels (default: 320x180, at most 8192 a side)\n";

}  // namespace

// Reads every word before drawing, so a usage error leaves no output behind. Words take effect in
// order: a repeated --size overrides the earlier one, and --help returns at once without checking
// what follows.
int main(int argc, char** argv) {
    using namespace vwrender;
    const int closedStreams = openStandardStreams();
    catchStopSignals();
    const std::vector<std::string> words = commandLine(argc, argv);
    try {
        std::int32_t width = kTestCardWidth, height = kTestCardHeight;
        std::string out;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word == "--help" || word == "-h") {
                if ((closedStreams & 2) != 0) {
                    throw Failure("cannot write the help: standard output is closed");
                }
                // The size leaves out the terminating null, and is right only while kUsage is an
                // array and not a pointer.
                writeAll(1, kUsage, sizeof kUsage - 1, "standard output");
                return 0;
            } else if (word == "--size") {
                // The bounds test must come first, because ++i then steps onto the value and keeps
                // the loop from taking it as the file name.
                if (i + 1 == words.size() || !readDimensions(words[++i], width, height) ||
                    width > kMaxSide || height > kMaxSide) {
                    throw UsageError("--size wants WIDTHxHEIGHT, each 1 to 8192");
                }
            } else if (word.size() > 1 && word[0] == '-') {
                throw UsageError("unknown option '" + word + "'");
            } else if (!out.empty()) {
                throw UsageError("more than one output file");
            } else {
                // A lone "-" lands here as a file name. An empty word leaves out empty, so it ends
                // as "no output file".
                out = word;
            }
        }
        if (out.empty()) {
            throw UsageError("no output file");
        }
        StagedFiles files;
        const std::size_t card = files.add(out, "the test card", "");
        // An exception while drawing, encoding or writing skips the commit.
        files.write(card, encodePicture(view(makeTestCard(width, height)), Format::Png));
        files.commit();
        return 0;
    } catch (const Interrupted& e) {
        endBySignal(e.signal);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "veilwash-testcard: %s (see --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veilwash-testcard: %s\n", printable(e.what()).c_str());
        return 1;
    }
}
