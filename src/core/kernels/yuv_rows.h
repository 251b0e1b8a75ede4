// YUV row kernels: `bytes` bytes of one row, its samples of the kinds the
// order gives from the row's first byte, faded as the plan says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/cpu.h"
#include "core/kernels/yuv_plan.h"

namespace veilwash {

using YuvRowKernel = void (*)(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                              std::uint8_t* dst, std::size_t bytes);

// Any plan and order, sample by sample through the tables.
void fadeYuvRowTable(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes);

// Vector plans; the tail that fills no whole vector goes through the tables.
void fadeYuvRowSse2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes);
void fadeYuvRowAvx2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes);

// The fastest kernel that is exact for the plan on this processor.
YuvRowKernel chooseYuvKernel(const YuvPlan& plan, SampleOrder order, Simd simd);

}  // namespace veilwash
