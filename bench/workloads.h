// What the benchmarks time: a frame rendered through the module's entry
// points, a memcpy of the same frame, and the plain scalar path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fade/kernels/cpu.h"
#include "fade/kernels/plan.h"
#include "support/module.h"

namespace vwbench {

struct Size {
    const char* name;
    std::int32_t width, height;
};
inline const Size kSizes[] = {{"640x480", 640, 480}, {"1920x1080", 1920, 1080},
                              {"3840x2160", 3840, 2160}};

// A frame at one factor, set through the duration and the time, instead of
// the walk through a fade. The module reuses the plan of an equal factor.
struct Fixed {
    const char* name;
    const char* duration;
    double time;
};
inline constexpr double kMarkedFactor = 0.41666666666666663;  // > 8 patches
inline const Fixed kFixed[] = {
    {"0.5", "1", 0.5},
    {"0.41666666666666663 (marked)", "1", kMarkedFactor},
    {"1.5", "1", 1.5},
    {"2 (past the end)", "2.0", 4.0},
    {"255", "1", 255.0},
    {"1e300", "1", 1e300},
    {"-0.5 (before the start)", "2.0", -1.0},
    {"-1e300", "1", -1e300},
    {"+inf (duration 0)", "0", 1.0},
    {"-inf (duration 0)", "0", -1.0},
    {"NaN (duration 0, time 0)", "0", 0.0},
};
// The frame size the fixed factors are timed at.
inline const Size& fixedSize() { return kSizes[1]; }

// The marked factor through the fade core held to one kernel level, as a
// processor without the higher levels renders it; at the fixed size, in the
// levels this processor has.
struct Forced {
    const char* name;
    veilwash::Simd simd;
};
inline const Forced kForced[] = {{"marked, sse2 kernel", veilwash::Simd::Sse2},
                                 {"marked, ssse3 kernel", veilwash::Simd::Ssse3},
                                 {"marked, avx2 kernel", veilwash::Simd::Avx2}};

enum class Work { Module, Memcpy, Scalar };
const char* workName(Work w);

// One frame size and mode, set up once; run() does one frame of the work.
class Workload {
public:
    Workload(const Size& size, bool alpha, const Fixed* fixed = nullptr);
    // Work::Module runs the marked factor through the core at that level.
    Workload(bool alpha, const Forced& forced);
    ~Workload();
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    void run(Work work);
    // A frame through the module, then a memcpy of the input into that frame:
    // seconds of each, back to back, so that a busy machine weighs on both alike.
    struct Pair {
        double module, memcpy;
    };
    Pair runPaired();
    std::size_t frameBytes() const { return input_.size(); }

private:
    const vwtest::Api& api_;
    InfoStore* store_ = nullptr;
    std::int32_t width_, height_;
    bool alpha_;
    const Fixed* fixed_;
    const Forced* forced_ = nullptr;
    veilwash::FadePlan plan_{};
    std::vector<std::uint8_t> input_, output_;
    unsigned char* frame_ = nullptr;  // the module's last frame
    int frameIndex_ = 0;  // walks a 2 s fade at 25 fps, both ends included
};

}  // namespace vwbench
