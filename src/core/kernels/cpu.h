// Which vector kernels this processor can run.
#pragma once

#include <cstdint>

// Set by the build, so that CMake and every file agree on what is x86.
#ifndef VEILWASH_X86
#  error "VEILWASH_X86 is defined by cmake/compiler_flags.cmake"
#endif

namespace veilwash {

// In order: each level runs everything the ones before it run. The levels
// themselves, their kernels and costs are the table in levels.h.
enum class Simd : std::uint8_t { None, Sse2, Ssse3, Avx2, Avx512 };

// Whether the processor has a level's instructions and, for AVX and
// AVX-512, whether the system saves their state.
bool runsSse2();
bool runsSsse3();
bool runsAvx2();
bool runsAvx512();

// The highest level of the table that this processor runs.
Simd detectSimd();

}  // namespace veilwash
