// veilwash-render: a command-line host that fades a picture through the
// veilwash module. Exit status 0 done, 1 failure, 2 wrong usage.
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#if !defined(_WIN32)
#  include <csignal>
#endif

#include "arguments.h"
#include "errors.h"
#include "files.h"
#include "options.h"
#include "render_run.h"
#include "session.h"
#include "signals.h"

namespace {

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "veilwash-render: %s\n", vwrender::printable(message).c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
    // A closed pipe (an encoder that quit) becomes a write error with a message.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Before anything opens a file: none may land on descriptor 1 and be
    // taken for standard output.
    const int closedStreams = vwrender::openStandardStreams();
    vwrender::catchStopSignals();
    try {
        const vwrender::Options options = vwrender::parseOptions(vwrender::commandLine(argc, argv));
        if (options.help || options.version) {
            // Text into /dev/null, put there for a closed stream, helps nobody.
            if ((closedStreams & 2) != 0) {
                return fail(1, std::string("cannot write the ") +
                                   (options.help ? "help" : "version") +
                                   ": standard output is closed");
            }
            const std::string text = options.help
                                         ? vwrender::helpText(vwrender::defaultModulePath())
                                         : vwrender::versionText();
            vwrender::writeAll(1, text.data(), text.size(), "standard output");
            return 0;
        }
        vwrender::renderRun(options, closedStreams);
        return 0;
    } catch (const vwrender::Interrupted& e) {
        vwrender::endBySignal(e.signal);
    } catch (const vwrender::UsageError& e) {
        return fail(2, std::string(e.what()) + " (see --help)");
    } catch (const vwrender::Failure& e) {
        if (vwrender::stopSignal() != 0) {
            vwrender::endBySignal(vwrender::stopSignal());  // the failure followed from it
        }
        return fail(1, e.what());
    } catch (const std::bad_alloc&) {
        return fail(1, "out of memory");
    } catch (const std::length_error&) {
        return fail(1, "out of memory");
    } catch (const std::exception& e) {
        return fail(1, e.what());
    }
}
