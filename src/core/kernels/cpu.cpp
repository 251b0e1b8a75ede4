#include "core/kernels/cpu.h"

#if VEILWASH_X86
#  include <cpuid.h>
#endif

namespace veilwash {

#if VEILWASH_X86
namespace {

// XGETBV as bytes, so that this file needs no XSAVE target option.
std::uint64_t extendedControl() {
    std::uint32_t lo, hi;
    __asm__ __volatile__(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t{hi} << 32) | lo;
}

}  // namespace

Simd detectSimd() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & bit_SSE2)) {
        return Simd::None;
    }
    // Leaf 7 below overwrites the registers.
    const bool ssse3 = c & bit_SSSE3;
    const bool osSavesAvx = (c & bit_OSXSAVE) && (c & bit_AVX) && (extendedControl() & 6) == 6;
    if (osSavesAvx && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2)) {
        return Simd::Avx2;
    }
    return ssse3 ? Simd::Ssse3 : Simd::Sse2;
}
#else
Simd detectSimd() { return Simd::None; }
#endif

}  // namespace veilwash
