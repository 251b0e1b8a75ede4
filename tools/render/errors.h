// How the tool stops: each error carries the one line the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace vwrender {

// Wrong usage: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Anything else that stops a run: exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A stop signal arrived: the run unwinds, its temporary files go,
// and the tool ends as that signal would have ended it.
struct Interrupted : std::runtime_error {
    explicit Interrupted(int sig) : std::runtime_error("interrupted"), signal(sig) {}
    int signal;
};

// A message as one line of plain text: control characters, C1 controls
// and the marks that reorder bidirectional text, which names may hold, are
// shown escaped (\n, \x1b, \u202e) rather than acted on; so is a byte that
// is not UTF-8, and (but on Windows) a backslash, shown as \\.
std::string printable(const std::string& text);

}  // namespace vwrender
