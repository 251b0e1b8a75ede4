// Stop requests: the signals that ask a run to end are only noted when they
// arrive, and the run checks for them between steps, so that it can remove
// its temporary files before it ends. Once it places its outputs it no
// longer checks: it completes.
#pragma once

namespace vwrender {

// Installs the handlers (SIGINT, SIGTERM, SIGHUP, and SIGXCPU, SIGUSR1,
// SIGUSR2, SIGALRM, whose default would kill the run as abruptly; Ctrl-C on
// Windows). SIGXFSZ is ignored: a write past the file-size limit fails
// instead, and the run cleans up as for any failure.
void catchStopSignals();

// The signal that arrived, or 0.
int stopSignal();

// Throws Interrupted once a stop signal has arrived.
void checkStop();

// Waits until descriptor `fd` has input, or with `fd` -1 for `ms`
// milliseconds. A stop signal ends the wait (Interrupted), also one that
// arrived just before it.
void waitFor(int fd, int ms);

// Ends the process as `signal` would have (exit status 128 + signal).
[[noreturn]] void endBySignal(int signal);

}  // namespace vwrender
