#include "signals.h"

#include <csignal>
#include <cstdlib>

#include "errors.h"

namespace vwrender {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void noteSignal(int sig) { g_signal = sig; }

#if !defined(_WIN32)
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM};
#endif

}  // namespace

void catchStopSignals() {
#if defined(_WIN32)
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
#else
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and sees the request
    for (int sig : kStops) {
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
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(sig);
#endif
    std::_Exit(128 + sig);
}

#if !defined(_WIN32)
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStops) {
        sigaddset(&set, sig);
    }
    return set;
}
#endif

}  // namespace vwrender
