#include "signals.h"

#include <csignal>
#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <poll.h>
#endif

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
    action.sa_handler = noteSignal;  // no SA_RESTART: a blocked call returns
    sigemptyset(&action.sa_mask);
    for (int sig : kStops) {
        // A signal the caller had ignored (nohup, a background job) stays so.
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
#endif
}

int stopSignal() { return g_signal; }

void checkStop() {
    if (g_signal != 0) throw Interrupted(g_signal);
}

void waitFor(int fd, int ms) {
#if defined(_WIN32)
    if (fd < 0) Sleep(static_cast<DWORD>(ms));
#else
    // The signals stay blocked but for the wait itself, which one that
    // lands before it then ends at once.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : kStops) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before);
    if (g_signal == 0) {
        pollfd p{fd, POLLIN, 0};
        const timespec pause{ms / 1000, ms % 1000 * 1000000L};
        ppoll(&p, fd < 0 ? 0 : 1, fd < 0 ? &pause : nullptr, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
#endif
    checkStop();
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

}  // namespace vwrender
