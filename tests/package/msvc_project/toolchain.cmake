# clang in MSVC mode linking through lld-link, with no C runtime: an
# MSVC-style build without Visual Studio. -DMSVC_TARGET=<triple>
# -DKERNEL32_LIB=<an import library of what msvc_host.c calls>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER_TARGET ${MSVC_TARGET})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MSVC_TARGET KERNEL32_LIB)
# Nothing links without a C runtime, so CMake's checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT -ffreestanding)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:host")
if(MSVC_TARGET MATCHES "^i686")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,/safeseh")  # as Visual Studio's x86 projects
endif()
set(CMAKE_C_STANDARD_LIBRARIES "${KERNEL32_LIB}" CACHE STRING "" FORCE)
