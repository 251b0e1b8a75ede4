// How the tool stops: each error carries the one line the user sees.
#pragma once

#include <cstdio>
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

// A message as one line of plain text: control characters, which names
// may hold, are shown escaped (\n, \t, \x1b) rather than acted on.
inline std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

}  // namespace vwrender
