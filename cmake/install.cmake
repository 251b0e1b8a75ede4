# cmake --install lays out the module, its header, a package configuration
# (find_package(veilwash) gives veilwash::veilwash) and a pkg-config file;
# on Windows also both import libraries, the export definition, the licence
# and a note on what is where: the tree of the Windows archive.
include(CMakePackageConfigHelpers)

add_library(veilwash::veilwash ALIAS veilwash)
target_link_libraries(veilwash INTERFACE veilwash_headers)
set_target_properties(veilwash PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/veilwash.h)

# Components, one per Debian package (packaging/CMakeLists.txt): runtime (the
# versioned library), dev (header, .so link, CMake package, pkg-config file),
# render (the tool), frei0r (the plug-in), gstreamer (the element) and mlt
# (the service and the editors' descriptions).
install(TARGETS veilwash veilwash_headers EXPORT veilwashTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(WIN32)
  # veilwash.lib for MSVC-style linkers; the .def, from which only a kill-at
  # import library works (docs/windows.md gives the command).
  install(FILES $<TARGET_LINKER_FILE_DIR:veilwash>/veilwash.lib
          DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES ${VEILWASH_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME veilwash.def
          COMPONENT dev)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
                 ${PROJECT_BINARY_DIR}/sdk/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/sdk/LICENSE.txt
                 COPYONLY)
  install(FILES ${PROJECT_BINARY_DIR}/sdk/README.txt ${PROJECT_BINARY_DIR}/sdk/LICENSE.txt
          DESTINATION . COMPONENT dev)
endif()

set(_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/veilwash)
install(EXPORT veilwashTargets NAMESPACE veilwash:: DESTINATION ${_config_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/veilwashConfig.cmake.in
  ${PROJECT_BINARY_DIR}/veilwashConfig.cmake
  INSTALL_DESTINATION ${_config_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
# The version file also refuses a package built for another pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/veilwashConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/veilwashConfig.cmake
              ${PROJECT_BINARY_DIR}/veilwashConfigVersion.cmake
        DESTINATION ${_config_dir} COMPONENT dev)

# pkg-config: an archive unpacks anywhere, so on Windows the prefix is where
# the file lies; elsewhere it is the prefix of the install, known only then.
set(_pc_in ${PROJECT_BINARY_DIR}/pkgconfig/veilwash.pc.in)
set(_pc ${PROJECT_BINARY_DIR}/pkgconfig/veilwash.pc)
if(WIN32)
  set(VEILWASH_PC_PREFIX "\${pcfiledir}/../..")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/veilwash.pc.in ${_pc} @ONLY)
else()
  set(VEILWASH_PC_PREFIX "@VEILWASH_PC_PREFIX@")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/veilwash.pc.in ${_pc_in} @ONLY)
  install(CODE "set(VEILWASH_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
configure_file(\"${_pc_in}\" \"${_pc}\" @ONLY)" COMPONENT dev)
endif()
install(FILES ${_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
