# Cross build for 64-bit x86 Windows with MinGW; programs run under Wine's
# 64-bit part.
set(VEILWASH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
