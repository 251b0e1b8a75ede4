# Windows glue for the module: plain stdcall names at fixed ordinals, a
# version resource, DllMain, and nothing imported beyond system DLLs.
set(_win ${PROJECT_SOURCE_DIR}/src/interface/windows)
target_sources(veilwash PRIVATE ${_win}/dll_main.cpp ${_win}/version.rc ${_win}/veilwash.def)
set_target_properties(veilwash PROPERTIES
  PREFIX ""
  OUTPUT_NAME veilwash)
# --kill-at strips the @N from the exported names while the import library
# keeps them, so that a host linking against it finds the stdcall symbols.
target_link_options(veilwash PRIVATE -static -Wl,--kill-at)
