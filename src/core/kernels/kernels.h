// Row kernels: each copies `bytes` bytes (whole pixels) of one input row into
// the frame and fades them as the plan's kind says, in one pass, writing with
// the stores the frame chose (Streaming only for a 4-byte aligned `dst`).
// Only declarations here: an inline function compiled into the AVX2 file
// could be the copy the linker keeps for every caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"
#include "core/kernels/store_policy.h"

namespace veilwash {

using RowKernel = void (*)(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                           std::size_t bytes, Stores stores);

// Any plan, byte by byte through the table; it never streams.
void fadeRowTable(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores stores);

// Copy plans: memcpy through the cache, or streaming stores of the level's width.
void copyRow(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes,
             Stores stores);

// Copy, Scale and ScalePatched plans, and with a byte lookup (SSSE3, AVX2)
// ScaleLookupPatched and ScaleRoundedUp; any other kind, and the tail that
// fills no whole vector, go through the table.
void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores);
void fadeRowSsse3(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores stores);
void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores);

}  // namespace veilwash
