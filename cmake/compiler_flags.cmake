# Flags shared by the module and by everything built beside it.
add_library(veilwash_flags INTERFACE)
target_compile_options(veilwash_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  # Exactly IEEE double: no fused or reassociated arithmetic ...
  -ffp-contract=off)

# x86 (32- or 64-bit) gets the vector kernels; every file sees the one answer.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|x86_64|AMD64|amd64|i[3-6]86)$")
  set(VEILWASH_X86 ON)
else()
  set(VEILWASH_X86 OFF)
endif()
target_compile_definitions(veilwash_flags INTERFACE VEILWASH_X86=$<BOOL:${VEILWASH_X86}>)

# ... and on 32-bit x86 no x87 arithmetic, whose precision the host may set.
if(VEILWASH_X86 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(veilwash_flags INTERFACE -msse2 -mfpmath=sse)
endif()
