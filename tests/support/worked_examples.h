// The worked examples of the fade: one scaled byte each, with the factor as
// IEEE double gives it. Other orders of computing give 63 in the fifth row
// and 20 in the sixth, so every path that renders bytes is checked on these.
#pragma once

#include <cstdint>
#include <ostream>

namespace vwtest {

struct WorkedExample {
    const char* durationText;  // as a host sets it
    double duration, time;
    bool fadeIn;
    double factor;  // 17 significant digits where not exact
    std::uint8_t before, after;

    friend std::ostream& operator<<(std::ostream& os, const WorkedExample& w) {
        return os << "duration " << w.durationText << ", time " << w.time
                  << (w.fadeIn ? ", in, " : ", out, ") << int(w.before);
    }
};

inline constexpr WorkedExample kWorkedExamples[] = {
    {"2.0", 2.0, 0.5, true, 0.25, 200, 50},
    {"2.0", 2.0, 0.5, false, 0.75, 200, 150},
    {"2.0", 2.0, 1.0, true, 0.5, 255, 127},
    {"2.0", 2.0, 1.0, false, 0.5, 255, 127},
    {"10.0", 10.0, 7.0, true, 0.69999999999999996, 90, 62},
    {"5.0", 5.0, 4.0, false, 0.19999999999999996, 100, 19},
    {"2.0", 2.0, 0.0, true, 0.0, 255, 0},
    {"2.0", 2.0, 0.0, false, 1.0, 255, 255},
    {"2.0", 2.0, 2.0, true, 1.0, 255, 255},
    {"2.0", 2.0, 2.0, false, 0.0, 255, 0},
};

}  // namespace vwtest
