// Row kernels: each copies `bytes` bytes (whole pixels) of one input row into
// the frame and fades them as the plan says, in one pass. Only declarations
// here: an inline function compiled into the AVX2 file could be the copy the
// linker keeps for every caller.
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

// Affine plans (and, with SSSE3 or AVX2, marked table plans); any other
// plan, and the tail that fills no whole vector, go through the table.
void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes);
void fadeRowSsse3(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes);
void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes);

// Orders a frame's streaming stores before anything the host does next.
void finishStreaming();

// Streaming stores need aligned addresses, reached in whole pixels; frame
// rows always start 4-byte aligned, other destinations do not stream.
bool canStream(const FadePlan& plan, const std::uint8_t* dst);

// Bytes before a 4-byte aligned `dst` reaches an `alignment` boundary.
std::size_t alignmentHead(const std::uint8_t* dst, std::size_t alignment, std::size_t bytes);

}  // namespace veilwash
