# Windows glue for the module: plain names at fixed ordinals, a version
# resource, DllMain, and nothing imported beyond system DLLs.
set(_win ${PROJECT_SOURCE_DIR}/src/interface/windows)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # x64 has one calling convention and no decorated names.
  set(VEILWASH_DEF_FILE ${_win}/veilwash_x64.def)
else()
  set(VEILWASH_DEF_FILE ${_win}/veilwash.def)
  # --kill-at strips the @N from the exported names. The linker strips them
  # from its import library too, where a stdcall host looks for name@N, so
  # dlltool makes that library afresh: name@N symbols importing plain names.
  target_link_options(veilwash PRIVATE -Wl,--kill-at)
  find_program(VEILWASH_DLLTOOL NAMES ${VEILWASH_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
  add_custom_command(TARGET veilwash POST_BUILD
    COMMAND ${VEILWASH_DLLTOOL} --input-def ${VEILWASH_DEF_FILE} --dllname veilwash.dll
            --kill-at --output-lib $<TARGET_LINKER_FILE:veilwash>
    VERBATIM)
endif()
target_sources(veilwash PRIVATE ${_win}/dll_main.cpp ${_win}/version.rc ${VEILWASH_DEF_FILE})
set_target_properties(veilwash PROPERTIES
  PREFIX ""
  OUTPUT_NAME veilwash)
