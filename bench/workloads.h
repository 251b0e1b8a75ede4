// What the benchmarks time: a frame rendered through the module's entry
// points, a memcpy of the same frame, the plain scalar path, and plans held
// to one kernel level through the fade core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kernels/cpu.h"
#include "core/kernels/plan.h"
#include "support/module.h"

namespace vwbench {

struct Size {
    const char* name;
    std::int32_t width, height;
};
inline const Size kSizes[] = {
    {"640x480", 640, 480}, {"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}};
// Factor 1 is also timed at 8K, where a plain copy falls furthest behind.
inline const Size kCopySizes[] = {
    {"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}, {"7680x4320", 7680, 4320}};

// A frame at one factor, set through the duration and the time, instead of
// the walk through a fade. The module reuses the plan of an equal factor.
struct Fixed {
    const char* name;
    const char* duration;
    double time;
};
inline constexpr double kFiveTwelfths = 0.41666666666666663;  // 5/12, rounded down
inline const Fixed kFixed[] = {
    {"0.5", "1", 0.5},
    {"0.41666666666666663 (5/12)", "1", kFiveTwelfths},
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
inline const Fixed kCopy = {"1 (copy)", "1", 1.0};
// The frame size the fixed factors, the sweep and the cost rows are timed at.
inline const Size& fixedSize() { return kSizes[1]; }

// The kernel levels this processor runs, the scalar one first.
std::vector<veilwash::Simd> levels();
const char* levelName(veilwash::Simd simd);

// The factors fades walk: frame k of a fade n frames long, in and out,
// k/n and 1 - k/n for every n up to 255.
std::vector<double> sweptFactors();

// A plan held to one level, through the fade core at the fixed size; the
// plan names its level and mode.
struct CoreCase {
    double factor;
    veilwash::FadePlan plan;
    int factors;  // swept factors whose plan this one stands for
};

// Per vector level and mode, one swept factor for each kind and patch count
// the levels' plans take: factors alike in both run the same instructions.
std::vector<CoreCase> sweepCases();

// Per level and mode, each kind that level runs, whatever it costs: Scale,
// every patch count, the rounded-up set, both lookups and the table. The
// rows cost.cpp holds come from these.
std::vector<CoreCase> costCases();

enum class Work { Module, Memcpy, Scalar };
const char* workName(Work w);

// One frame size and mode, set up once; run() does one frame of the work.
class Workload {
  public:
    Workload(const Size& size, bool alpha, const Fixed* fixed = nullptr);
    // Work::Module runs the case's plan through the core at its level.
    explicit Workload(const CoreCase& core);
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
    const CoreCase* core_ = nullptr;
    std::vector<std::uint8_t> input_, output_;
    unsigned char* frame_ = nullptr;  // the module's last frame
    int frameIndex_ = 0;              // walks a 2 s fade at 25 fps, both ends included
};

}  // namespace vwbench
