#include "progress.h"

#include <cstdio>
#include <string>

#include "files.h"

namespace vwrender {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

Progress::Progress(std::int64_t total, bool quiet)
    : total_(total), active_(!quiet && total > 1 && isTerminal(stderr)) {
    if (active_) {
        draw();
    }
}

Progress::~Progress() {
    if (active_ && shown_ >= 0) {
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
        std::fflush(stderr);
    }
}

void Progress::step() {
    ++done_;
    if (active_) {
        draw();
    }
}

void Progress::draw() {
    const int filled = static_cast<int>(done_ * kBarWidth / total_);
    // Redraw only when the bar moves or the run ends: a terminal is slow.
    if (filled == shown_ && done_ != total_) {
        return;
    }
    shown_ = filled;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    const std::string line = "\rveilwash-render [" + bar + "] " + std::to_string(done_) + "/" +
                             std::to_string(total_) + " frames";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace vwrender
