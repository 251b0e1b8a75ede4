// The floating-point mode the fade is exact in, for the plug-ins. A host
// may have set another (rounding downward, flushing subnormals); a plug-in
// holds a DefaultFloatingPoint while it computes, every exception masked,
// and the host has its own mode back when it ends. The module itself never
// touches the host's mode, so it does not use this.
#pragma once

#include "core/kernels/cpu.h"

#if VEILWASH_X86
#  include <xmmintrin.h>
#endif

namespace veilwash {

class DefaultFloatingPoint {
  public:
#if VEILWASH_X86
    DefaultFloatingPoint() : host_(_mm_getcsr()) { _mm_setcsr(kDefault); }
    ~DefaultFloatingPoint() { _mm_setcsr(host_); }
#else
    DefaultFloatingPoint() {}  // a mode of its own, and no one to guard it from
#endif
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

#if VEILWASH_X86
  private:
    // Round to nearest, FTZ and DAZ off, all exceptions masked, no flags.
    static constexpr unsigned int kDefault = 0x1F80;
    unsigned int host_;
#endif
};

}  // namespace veilwash
