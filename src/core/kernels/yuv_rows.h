// YUV row kernels (YuvRowKernel, yuv_plan.h), one family per level;
// levels.h names which each level runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/yuv_plan.h"

namespace veilwash {

// Any plan and order, sample by sample through the tables.
void fadeYuvRowTable(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes);

// Vector plans; the tail that fills no whole vector goes through the tables.
void fadeYuvRowSse2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes);
void fadeYuvRowAvx2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes);

// Any plan and order: each kind of sample as one 256-entry lookup of its
// table, tail included.
void fadeYuvRowAvx512(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                      std::uint8_t* dst, std::size_t bytes);

}  // namespace veilwash
