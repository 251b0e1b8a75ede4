// Row kernels: each copies `bytes` bytes (whole pixels) of one input row into
// the frame and fades them as the plan says, in one pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fade/kernels/plan.h"

namespace veilwash {

using RowKernel = void (*)(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                           std::size_t bytes);

// Any plan, byte by byte through the table.
void fadeRowTable(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes);

// Affine plans only; the tail that fills no whole vector goes through the table.
void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes);
void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes);

}  // namespace veilwash
