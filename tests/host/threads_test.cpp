// Instances share nothing, so hosts may drive them from several threads at
// once. Each thread here renders its own instances with its own settings,
// and every frame is compared with the reference.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/reference.h"

using namespace vwtest;

namespace {

constexpr int kThreads = 8;
constexpr int kFrames = 1000;

struct Report {
    std::mutex lock;
    std::vector<std::string> failures;
    void add(std::string what) {
        std::lock_guard<std::mutex> hold(lock);
        if (failures.size() < 10) failures.push_back(std::move(what));
    }
};

// Two instances per thread: one on a fixed image, one on an image whose
// pixels change every few frames and which is closed now and then.
void drive(int t, Report& report) {
    const std::int32_t w = 5 + t, h = 3 + t % 4;
    const std::int32_t strides[] = {w * 4, w * 4 + 12, -w * 4, -w * 4 - 5, 0};
    Image still(w, h, strides[t % 5]);
    Image moving(w, h, strides[(t + 2) % 5]);
    still.fillPattern(static_cast<std::uint32_t>(t));

    ModuleParams fades[2];
    Filter filters[2];
    char text[32];
    for (int k = 0; k < 2; ++k) {
        fades[k].duration = 1.5 + t + k;
        fades[k].fadein = (t + k) % 2 == 0;
        fades[k].alphafade = (t / 2 + k) % 2 == 0;
        std::snprintf(text, sizeof text, "%.1f", fades[k].duration);
        filters[k].setSize(w, h);
        filters[k].set("duration", text);
        filters[k].set("fadein", fades[k].fadein ? "true" : "no");
        filters[k].set("alphafade", fades[k].alphafade ? "true" : "no");
    }
    if (filters[0].bind(still) != 0 || filters[1].bind(moving) != 0) {
        report.add("thread " + std::to_string(t) + ": binding refused");
        return;
    }
    for (int n = 0; n < kFrames; ++n) {
        if (n % 7 == 0) moving.fillPattern(static_cast<std::uint32_t>(t * kFrames + n));
        if (n % 100 == 99) api().close(filters[1].handle());
        for (int k = 0; k < 2; ++k) {
            const Image& image = k == 0 ? still : moving;
            const double time = fades[k].duration * (n % 60) / 48.0;  // past the end too
            const Frame frame = filters[k].render(time);
            if (frame.status != 0 || frame.stride != w * 4 ||
                frameBytes(frame, h) != fadedFrame(image.packedRows(), fades[k], time)) {
                report.add("thread " + std::to_string(t) + " instance " + std::to_string(k) +
                           " frame " + std::to_string(n) + " differs");
                return;
            }
        }
    }
}

TEST(Threads, EightThreadsRenderTheirOwnInstancesExactly) {
    api();  // loaded before the threads start
    Report report;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(drive, t, std::ref(report));
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : report.failures) ADD_FAILURE() << failure;
}

}  // namespace
