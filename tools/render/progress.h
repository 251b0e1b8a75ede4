// A progress bar on standard error, for runs that write many frames to a
// terminal. It draws nothing when standard error is not a terminal.
#pragma once

#include <cstdint>

namespace vwrender {

class Progress {
  public:
    Progress(std::int64_t total, bool quiet);
    ~Progress();  // clears the bar, so that a message can follow
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(std::int64_t frames = 1);

  private:
    std::int64_t total_, done_ = 0;
    int shown_ = -1;  // the width of the bar last drawn
    bool active_;
};

}  // namespace vwrender
