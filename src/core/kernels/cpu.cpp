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

// What the levels ask of CPUID and XGETBV, read once: CPUID is slow, the
// more so in a virtual machine.
struct Leaves {
    unsigned c1 = 0, d1 = 0, b7 = 0, c7 = 0;
    std::uint64_t xcr0 = 0;
};

Leaves read() {
    Leaves l;
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        l.c1 = c;
        l.d1 = d;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        l.b7 = b;
        l.c7 = c;
    }
    if (l.c1 & bit_OSXSAVE) l.xcr0 = extendedControl();
    return l;
}

const Leaves& leaves() {
    static const Leaves l = read();
    return l;
}

// The XSAVE state the system saves: SSE and AVX (bits 1, 2), and for
// AVX-512 the opmask and both halves of the ZMM registers (bits 5 to 7).
constexpr std::uint64_t kAvxState = 0x6;
constexpr std::uint64_t kAvx512State = 0xE6;

bool systemSaves(std::uint64_t state) { return (leaves().xcr0 & state) == state; }

}  // namespace

bool runsSse2() { return leaves().d1 & bit_SSE2; }
bool runsSsse3() { return runsSse2() && (leaves().c1 & bit_SSSE3); }
bool runsAvx2() {
    const Leaves& l = leaves();
    return runsSsse3() && (l.c1 & bit_AVX) && (l.b7 & bit_AVX2) && systemSaves(kAvxState);
}
bool runsAvx512() {
    const Leaves& l = leaves();
    const unsigned needed = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
    return runsAvx2() && (l.b7 & needed) == needed && (l.c7 & bit_AVX512VBMI) &&
           systemSaves(kAvx512State);
}
#else
bool runsSse2() { return false; }
bool runsSsse3() { return false; }
bool runsAvx2() { return false; }
bool runsAvx512() { return false; }
#endif

}  // namespace veilwash
