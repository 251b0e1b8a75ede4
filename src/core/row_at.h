// Addressing rows of an image the host owns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilwash {

// Row r of an image. Unsigned arithmetic, so a negative stride or a product
// past 2^31 on a 32-bit host still lands on the right address.
template <typename Byte>
Byte* rowAt(Byte* base, std::int32_t row, std::ptrdiff_t stride) {
    const std::uintptr_t offset =
        static_cast<std::uintptr_t>(row) * static_cast<std::uintptr_t>(stride);
    return reinterpret_cast<Byte*>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

}  // namespace veilwash
