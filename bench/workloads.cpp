/*
 * Prepares and runs the work that the benchmarks time. sweepCases() and costCases() turn factors
 * into plans for the kernel levels that levels() finds runnable, and a Workload built from a size
 * or from one such case holds the pixels and a module instance. run() does one frame of the chosen
 * work on those buffers, and runPaired() times a module frame and then a memcpy. That order
 * matters: a frame read through the entry points sets frame_, which the memcpy then takes as its
 * destination.
 */
#include "workloads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/fade_image.h"
#include "core/fade_math.h"
#include "core/kernels/levels.h"

namespace vwbench {

namespace {
constexpr double kFps = 25.0;
constexpr double kDuration = 2.0;
// Written out by hand, so it has to follow the two values above: 2.0 s at 25 fps is 50 steps, and
// frame 50 at 50 / 25 = 2.0 s makes 51.
constexpr int kFrames = 51;
}  // namespace

std::vector<veilwash::Simd> levels() {
    std::vector<veilwash::Simd> out;
    for (const veilwash::Level& level : veilwash::kLevels) {
        if (level.runs()) out.push_back(level.id);
    }
    return out;
}

const char* levelName(veilwash::Simd simd) { return veilwash::levelOf(simd).name; }

std::vector<double> sweptFactors() {
    // The set drops repeats, such as 1/2 and 2/4, which give the same double, and hands the
    // factors back in ascending order.
    std::set<double> factors;
    for (int n = 1; n <= 255; ++n) {
        for (int k = 0; k <= n; ++k) {
            factors.insert(veilwash::fadeFactor(k, n, true));
            factors.insert(veilwash::fadeFactor(k, n, false));
        }
    }
    return {factors.begin(), factors.end()};
}

// Walks the factors in ascending order for each level and mode, so the smallest factor of a class
// becomes its case and later ones only raise that case's count.
std::vector<CoreCase> sweepCases() {
    std::vector<CoreCase> out;
    const std::vector<double> factors = sweptFactors();
    for (veilwash::Simd simd : levels()) {
        if (simd == veilwash::Simd::None) continue;  // the table alone, in the cost rows
        for (bool alpha : {false, true}) {
            // Kind and patch count, to the case of the first factor that has them.
            std::map<std::tuple<int, int>, std::size_t> classes;
            for (double f : factors) {
                const veilwash::FadePlan plan = veilwash::makePlan(f, alpha, simd);
                // The second half of the key depends on the kind: the patch count for
                // ScalePatched, the shift for ScaleLookupPatched, and 0 for the rest, which are
                // told apart by kind alone.
                const int patches = plan.kind == veilwash::PlanKind::ScalePatched ? plan.patches
                                    : plan.kind == veilwash::PlanKind::ScaleLookupPatched
                                        ? plan.lookupShift
                                        : 0;
                const auto key = std::make_tuple(static_cast<int>(plan.kind), patches);
                const auto it = classes.find(key);
                if (it != classes.end()) {
                    ++out[it->second].factors;
                    continue;
                }
                // The index is taken before the push, so with 3 cases in the list the new one gets
                // 3. An index stays valid when the vector grows, where a pointer to the element
                // would not.
                classes[key] = out.size();
                out.push_back({f, plan, 1});
            }
        }
    }
    return out;
}

std::vector<CoreCase> costCases() {
    using veilwash::PlanKind;
    std::vector<CoreCase> out;
    for (veilwash::Simd simd : levels()) {
        for (bool alpha : {false, true}) {
            // Only the kinds the level has a loop for.
            const auto add = [&](double f, PlanKind kind) {
                // Set by makePlanOfKind. A plan that comes back not exact, or without a kernel, is
                // dropped, so the number of rows can differ between levels.
                bool exact = false;
                const veilwash::FadePlan plan =
                    veilwash::makePlanOfKind(f, alpha, kind, simd, exact);
                if (exact && plan.kernel) out.push_back({f, plan, 0});
            };
            add(0.5, PlanKind::Scale);
            // What a patch costs does not depend on its value: the plan of
            // 0.5 with 1 to kMaxPatches made-up ones (wrong bytes, the same
            // instructions as a real patched plan of that count).
            bool exact = false;
            veilwash::FadePlan patched =
                veilwash::makePlanOfKind(0.5, alpha, PlanKind::Scale, simd, exact);
            patched.kind = PlanKind::ScalePatched;
            patched.delta = 1;
            // Each push copies the plan, so one object can grow through the loop: the third case
            // holds patch values 1, 2 and 3, while the first still counts one. Without a kernel
            // the loop adds nothing.
            for (int p = 1; patched.kernel && p <= veilwash::FadePlan::kMaxPatches; ++p) {
                patched.patches = p;
                patched.patchValue[p - 1] = static_cast<std::uint8_t>(p);
                out.push_back({0.5, patched, 0});
            }
            add(kFiveTwelfths, PlanKind::ScaleRoundedUp);
            // 1/49 is looked up by its low nibble, 3/11 by bits 2 to 5.
            add(1.0 / 49.0, PlanKind::ScaleLookupPatched);
            add(3.0 / 11.0, PlanKind::ScaleLookupPatched);
            add(kFiveTwelfths, PlanKind::Table);
        }
    }
    return out;
}

const char* workName(Work w) {
    switch (w) {
    case Work::Module:
        return "veilwash";
    case Work::Memcpy:
        return "memcpy";
    case Work::Scalar:
        return "scalar";
    }
    return "?";
}

// Keeps the pointer to the fixed factor, not a copy, so that object must outlive the workload.
// output_ takes its size from input_, which relies on input_ being declared first in the class.
Workload::Workload(const Size& size, bool alpha, const Fixed* fixed)
    : api_(vwtest::api()),
      width_(size.width),
      height_(size.height),
      alpha_(alpha),
      fixed_(fixed),
      input_(static_cast<std::size_t>(size.width) * size.height * 4),
      output_(input_.size()) {
    // A linear congruential generator with a fixed seed, so each run times the same pixels. The
    // top byte is used because the low bits of such a generator repeat after short periods.
    std::uint32_t x = 12345;
    for (auto& b : input_) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    api_.initInfoStore(&store_);
    api_.setParam(store_, "width", std::to_string(width_).c_str());
    api_.setParam(store_, "height", std::to_string(height_).c_str());
    api_.setParam(store_, "duration", fixed ? fixed->duration : "2.0");
    api_.setParam(store_, "alphafade", alpha ? "true" : "false");
    if (api_.setInputImage(store_, 0, 0.0, width_, height_, input_.data(), width_ * 4) != 0) {
        std::fprintf(stderr, "bench: %s\n", api_.getLastError(store_));
        std::exit(1);
    }
}

// Holds the address of the case, so the caller must keep it alive and must not grow the vector it
// sits in while the workload is in use.
Workload::Workload(const CoreCase& core) : Workload(fixedSize(), core.plan.alphaOnly) {
    core_ = &core;
}

Workload::~Workload() { api_.releaseInfoStore(store_); }

void Workload::run(Work work) {
    // Without a fixed factor, each call moves the walk on, whatever the work. A pair of runs
    // therefore advances it by two: the module gets frames 0, 2, up to 50, then 1, 3 and so on,
    // and since 51 is odd it still meets every frame.
    const double t = fixed_ ? fixed_->time : (frameIndex_++ % kFrames) / kFps;
    switch (work) {
    case Work::Module: {
        // A core case bypasses the entry points and writes to output_. frame_ stays null then, so
        // the memcpy goes to the same buffer here too.
        if (core_) {
            const std::ptrdiff_t stride = std::ptrdiff_t{width_} * 4;
            veilwash::fadeImage(core_->plan, input_.data(), stride, output_.data(), stride, width_,
                                height_);
            break;
        }
        std::int32_t stride;
        if (api_.beginReadFrame(store_, t, &frame_, &stride) != 0) std::abort();
        break;
    }
    case Work::Memcpy:
        // Into the module's own frame once there is one: the same source and
        // destination as the module's work.
        std::memcpy(frame_ ? frame_ : output_.data(), input_.data(), input_.size());
        break;
    case Work::Scalar: {
        // The straightforward path: copy each row, then scale byte by byte.
        const std::size_t row = static_cast<std::size_t>(width_) * 4;
        for (std::int32_t r = 0; r < height_; ++r) {
            std::memcpy(output_.data() + r * row, input_.data() + r * row, row);
        }
        const double f = veilwash::fadeFactor(t, kDuration, true);
        std::uint8_t* p = output_.data();
        for (std::size_t i = 0; i < output_.size(); i += 4) {
            // Alpha mode changes the fourth byte of each pixel, the other mode the first three.
            // The bytes left alone keep the values from the copy above.
            if (alpha_) {
                p[i + 3] = veilwash::scaleByte(p[i + 3], f);
            } else {
                p[i + 2] = veilwash::scaleByte(p[i + 2], f);
                p[i + 1] = veilwash::scaleByte(p[i + 1], f);
                p[i] = veilwash::scaleByte(p[i], f);
            }
        }
        break;
    }
    }
}

// The middle reading ends the first span and starts the second, so no time between the two falls
// outside both.
Workload::Pair Workload::runPaired() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    run(Work::Module);
    const auto between = Clock::now();
    run(Work::Memcpy);
    const auto end = Clock::now();
    return {std::chrono::duration<double>(between - start).count(),
            std::chrono::duration<double>(end - between).count()};
}

}  // namespace vwbench
