// Row kernels (RowKernel, plan.h), one family per level; levels.h names
// which kinds each runs. Only declarations here: an inline function
// compiled into the AVX2 file could be the copy the linker keeps for every
// caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"
#include "core/kernels/store_policy.h"

namespace veilwash {

// Any plan, byte by byte through the table; it never streams.
void fadeRowTable(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores stores);

// Copy plans where no vector level runs: memcpy, whatever the stores.
void copyRow(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes,
             Stores stores);

// Copy, Scale and ScalePatched plans, and with a byte lookup (SSSE3, AVX2)
// ScaleLookupPatched and ScaleRoundedUp; the tail that fills no whole
// vector goes through the table.
void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores);
void fadeRowSsse3(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores stores);
void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores);

// Copy plans, and any other plan as one 256-entry lookup of its table, tail
// included.
void fadeRowAvx512(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                   std::size_t bytes, Stores stores);

}  // namespace veilwash
