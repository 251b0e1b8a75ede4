// The floating-point control state of a 32-bit x86 host.
#pragma once

#include <cstdint>

namespace vwtest::x87 {

#if defined(__i386__)
inline std::uint16_t controlWord() {
    std::uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void setControlWord(std::uint16_t cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }
// The control part of MXCSR; the low six bits are sticky exception flags
// that any arithmetic may raise.
inline std::uint32_t mxcsrControl() {
    std::uint32_t v;
    __asm__ __volatile__("stmxcsr %0" : "=m"(v));
    return v & ~0x3Fu;
}

// Precision control, bits 8 and 9 of the control word.
enum Precision : std::uint16_t { k24 = 0x0000, k53 = 0x0200, k64 = 0x0300 };

inline void setPrecision(Precision p) {
    setControlWord(static_cast<std::uint16_t>((controlWord() & ~0x0300u) | p));
}

// Restores the control word when a test is done with it.
class Scoped {
  public:
    explicit Scoped(Precision p) : saved_(controlWord()) { setPrecision(p); }
    ~Scoped() { setControlWord(saved_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

  private:
    std::uint16_t saved_;
};
#endif

}  // namespace vwtest::x87
