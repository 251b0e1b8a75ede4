// How a frame's bytes are written out: through the cache, or with streaming
// stores that bypass it, as a large memcpy does. The frame chooses once and
// hands the choice to every row kernel call; the kernels only follow it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilwash {

enum class Stores : std::uint8_t { Cached, Streaming };

// Frames of this many bytes or more would only push the host's data out of
// the caches, and stream.
inline constexpr std::size_t kStreamingBytes = std::size_t{16} << 20;

// Streaming stores need aligned addresses, reached in whole pixels: rows that
// all start 4-byte aligned (those of a frame do) may stream, others do not.
Stores storesFor(std::size_t frameBytes, const std::uint8_t* dst, std::ptrdiff_t dstStride);

// Bytes before a row at `dst` reaches an `alignment` boundary (a power of two),
// written through the cache first; at most `bytes`.
std::size_t alignmentHead(const std::uint8_t* dst, std::size_t alignment, std::size_t bytes);

// Called once the last row of a frame is written: orders its streaming
// stores before anything the host does next.
void finishStores(Stores stores);

}  // namespace veilwash
