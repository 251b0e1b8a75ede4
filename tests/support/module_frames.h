// The frames a plug-in must give: the module's own, rendered through its
// entry points, and where a frame first differs from one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/reference.h"

namespace vwtest {

// The module's frame for `image` with `fade` at `time`; empty if refused.
std::vector<std::uint8_t> moduleFrame(const Image& image, const ModuleParams& fade, double time);

// Where `frame` first differs from `expected`, as text for a test failure;
// empty if it does not.
std::string firstDifference(const std::vector<std::uint8_t>& frame,
                            const std::vector<std::uint8_t>& expected, std::int32_t width);

}  // namespace vwtest
