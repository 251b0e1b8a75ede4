// Which vector kernels this processor can run.
#pragma once

#include <cstdint>

// Set by the build, so that CMake and every file agree on what is x86.
#ifndef VEILWASH_X86
#  error "VEILWASH_X86 is defined by cmake/compiler_flags.cmake"
#endif

namespace veilwash {

// In order: each level runs everything the ones before it run.
enum class Simd : std::uint8_t { None, Sse2, Ssse3, Avx2 };

// Asks the processor (and, for AVX2, whether the system saves its state).
Simd detectSimd();

}  // namespace veilwash
