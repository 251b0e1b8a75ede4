# Cross build for 32-bit x86 Windows with MinGW; programs run under Wine.
set(VEILWASH_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
