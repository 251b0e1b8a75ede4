# Cross build for Windows with the MinGW compilers of ${VEILWASH_MINGW_TRIPLE};
# programs run under Wine (its wrapper picks the 64-bit part for 64-bit
# executables).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VEILWASH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEILWASH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEILWASH_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEILWASH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program and DLL links statically: -static-libgcc -static-libstdc++
# still leave libwinpthread-1.dll imported with the posix thread model.
# (A link option rather than *_LINKER_FLAGS_INIT, which a build tree
# configured before would never see.) No time stamp in the PE headers, so
# that two builds of one commit give the same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)
# A private prefix inside the build tree keeps tests away from ~/.wine; the
# wrapper tries again only a start that Wine itself failed.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    bash ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh)
