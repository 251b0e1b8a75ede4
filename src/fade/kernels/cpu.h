// Which vector kernels this processor can run.
#pragma once

#include <cstdint>

namespace veilwash {

enum class Simd : std::uint8_t { None, Sse2, Avx2 };

// Asks the processor (and, for AVX2, whether the system saves its state).
Simd detectSimd();

}  // namespace veilwash
