// What the benchmarks time: a frame rendered through the module's entry
// points, a memcpy of the same frame, and the plain scalar path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/module.h"

namespace vwbench {

struct Size {
    const char* name;
    std::int32_t width, height;
};
inline const Size kSizes[] = {{"640x480", 640, 480}, {"1920x1080", 1920, 1080},
                              {"3840x2160", 3840, 2160}};

enum class Work { Module, Memcpy, Scalar };
const char* workName(Work w);

// One frame size and mode, set up once; run() does one frame of the work.
class Workload {
public:
    Workload(const Size& size, bool alpha);
    ~Workload();
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    void run(Work work);
    std::size_t frameBytes() const { return input_.size(); }

private:
    const vwtest::Api& api_;
    InfoStore* store_ = nullptr;
    std::int32_t width_, height_;
    bool alpha_;
    std::vector<std::uint8_t> input_, output_;
    int frame_ = 0;  // walks a 2 s fade at 25 fps, both ends included
};

}  // namespace vwbench
