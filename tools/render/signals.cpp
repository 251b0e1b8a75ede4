#include "signals.h"

#include <csignal>
#include <cstdlib>

#include "errors.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace vwrender {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void noteSignal(int sig) { g_signal = sig; }

}  // namespace

void catchStopSignals() {
#if defined(_WIN32)
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
#else
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and sees the request
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller had ignored (nohup, a background job) stays so.
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
#endif
}

int stopSignal() { return g_signal; }

void checkStop() {
    if (g_signal != 0) {
        throw Interrupted(g_signal);
    }
}

void endBySignal(int sig) {
#if !defined(_WIN32)
    // Re-raised with its default action, so that a shell loop around the
    // tool sees the signal and stops too.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
#endif
    std::_Exit(128 + sig);
}

}  // namespace vwrender
