#include "workloads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fade/fade_image.h"
#include "fade/fade_math.h"

namespace vwbench {

namespace {
constexpr double kFps = 25.0;
constexpr double kDuration = 2.0;
constexpr int kFrames = 51;
}  // namespace

const char* workName(Work w) {
    switch (w) {
    case Work::Module: return "veilwash";
    case Work::Memcpy: return "memcpy";
    case Work::Scalar: return "scalar";
    }
    return "?";
}

Workload::Workload(const Size& size, bool alpha, const Fixed* fixed)
    : api_(vwtest::api()), width_(size.width), height_(size.height), alpha_(alpha), fixed_(fixed),
      input_(static_cast<std::size_t>(size.width) * size.height * 4),
      output_(input_.size()) {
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

Workload::Workload(bool alpha, const Forced& forced) : Workload(fixedSize(), alpha) {
    forced_ = &forced;
    plan_ = veilwash::makePlan(kMarkedFactor, alpha);
}

Workload::~Workload() { api_.releaseInfoStore(store_); }

void Workload::run(Work work) {
    const double t = fixed_ ? fixed_->time : (frameIndex_++ % kFrames) / kFps;
    switch (work) {
    case Work::Module: {
        if (forced_) {
            const std::ptrdiff_t stride = std::ptrdiff_t{width_} * 4;
            veilwash::fadeImage(plan_, forced_->simd, input_.data(), stride, output_.data(), stride,
                                width_, height_);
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
