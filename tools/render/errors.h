// How the tool stops: each error carries the one line the user sees.
#pragma once

#include <stdexcept>

namespace vwrender {

// Wrong usage: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Anything else that stops a run: exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// SIGINT, SIGTERM or SIGHUP arrived: the run unwinds, its temporary files go,
// and the tool ends as that signal would have ended it.
struct Interrupted : std::runtime_error {
    explicit Interrupted(int sig) : std::runtime_error("interrupted"), signal(sig) {}
    int signal;
};

}  // namespace vwrender
