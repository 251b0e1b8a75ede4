# Windows glue for a module target: plain names at fixed ordinals, a version
# resource, DllMain, and nothing imported beyond system DLLs.
set(_win ${PROJECT_SOURCE_DIR}/src/interface/windows)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # x64 has one calling convention and no decorated names.
  set(VEILWASH_DEF_FILE ${_win}/veilwash_x64.def)
  set(_machine i386:x86-64)
else()
  set(VEILWASH_DEF_FILE ${_win}/veilwash.def)
  set(_machine i386)
endif()
find_program(VEILWASH_DLLTOOL NAMES ${VEILWASH_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(VEILWASH_LLVM_DLLTOOL NAMES llvm-dlltool REQUIRED)

# Two import libraries beside each module, both resolving the header's
# declarations to the plain exported names: lib<name>.dll.a for MinGW and
# <name>.lib for MSVC-style linkers, which refuse MinGW's on 32-bit under
# /SAFESEH. --kill-at makes the stdcall name@N symbols import the plain
# names (the linker's own import library would hold no name@N at all). Both
# tools name members after the output path, so they run in its folder.
function(veilwash_windows_module target)
  set(_kill_at)
  set(_k)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    set(_kill_at --kill-at)
    set(_k -k)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VEILWASH_DLLTOOL} --input-def ${VEILWASH_DEF_FILE} --dllname veilwash.dll
            ${_kill_at} --output-lib $<TARGET_LINKER_FILE_NAME:${target}>
    COMMAND ${VEILWASH_LLVM_DLLTOOL} -m ${_machine} ${_k} -d ${VEILWASH_DEF_FILE}
            -D veilwash.dll -l veilwash.lib
    WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:${target}>
    VERBATIM)
  target_sources(${target} PRIVATE ${_win}/dll_main.cpp ${_win}/version.rc ${VEILWASH_DEF_FILE})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME veilwash)
endfunction()
