# Windows glue for a module target: plain names at fixed ordinals, a version
# resource, DllMain, and nothing imported beyond system DLLs.
set(_win ${PROJECT_SOURCE_DIR}/src/interface/windows)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # x64 has one calling convention and no decorated names.
  set(VEILWASH_DEF_FILE ${_win}/veilwash_x64.def)
else()
  set(VEILWASH_DEF_FILE ${_win}/veilwash.def)
  find_program(VEILWASH_DLLTOOL NAMES ${VEILWASH_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
endif()

function(veilwash_windows_module target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # --kill-at strips the @N from the exported names. The linker strips them
    # from its import library too, where a stdcall host looks for name@N, so
    # dlltool makes that library afresh: name@N symbols importing plain names.
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VEILWASH_DLLTOOL} --input-def ${VEILWASH_DEF_FILE} --dllname veilwash.dll
              --kill-at --output-lib $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  endif()
  target_sources(${target} PRIVATE ${_win}/dll_main.cpp ${_win}/version.rc ${VEILWASH_DEF_FILE})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME veilwash)
endfunction()
