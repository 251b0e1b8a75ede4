# Flags shared by the module and by everything built beside it.
add_library(veilwash_flags INTERFACE)
target_compile_options(veilwash_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  # Exactly IEEE double: no fused or reassociated arithmetic ...
  -ffp-contract=off)

# ... and on 32-bit x86 no x87 arithmetic, whose precision the host may set.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  target_compile_options(veilwash_flags INTERFACE -msse2 -mfpmath=sse)
endif()
