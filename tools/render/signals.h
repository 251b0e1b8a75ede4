// Stop requests: the signals that ask a run to end are only noted when they
// arrive, and the run checks for them between steps, so that it can remove
// what it has half written before it ends.
#pragma once

namespace vwrender {

// Installs the handlers (SIGINT, SIGTERM, SIGHUP; Ctrl-C on Windows). Reads
// and writes that a signal interrupts then return instead of resuming.
void catchStopSignals();

// The signal that arrived, or 0.
int stopSignal();

// Throws Interrupted once a stop signal has arrived.
void checkStop();

// Ends the process as `signal` would have (exit status 128 + signal).
[[noreturn]] void endBySignal(int signal);

}  // namespace vwrender
