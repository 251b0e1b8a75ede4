/*
 * Keeps a one-line bar on standard error by writing over the same line after a carriage return,
 * with no newline, until the destructor blanks it.
 */
#include "progress.h"

#include <cstdio>
#include <string>

#include "files.h"

namespace vwrender {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

// A total of 0 leaves the bar inactive, which also keeps step() from dividing by it.
Progress::Progress(std::int64_t total, bool quiet)
    : total_(total), active_(!quiet && total > 1 && isTerminal(stderr)) {
    step(0);
}

Progress::~Progress() {
    if (active_) {
        // Blanks 70 columns: the fixed text and the bar take 57, which leaves 13 for the two
        // counts.
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
        std::fflush(stderr);
    }
}

void Progress::step(std::int64_t frames) {
    done_ += frames;
    // Redrawn only when the bar moves or the run ends: a terminal is slow.
    const int filled = active_ ? static_cast<int>(done_ * kBarWidth / total_) : 0;
    if (!active_ || (filled == shown_ && done_ != total_)) return;
    shown_ = filled;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\rveilwash-render [%s] %lld/%lld frames", bar.c_str(),
                 static_cast<long long>(done_), static_cast<long long>(total_));
    std::fflush(stderr);
}

}  // namespace vwrender
