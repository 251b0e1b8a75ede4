# cmake --install lays out the module, its header, on Windows the import
# library and the export definition, and a package configuration so that a
# host project can find_package(veilwash) and link veilwash::veilwash.
include(CMakePackageConfigHelpers)

add_library(veilwash::veilwash ALIAS veilwash)
target_link_libraries(veilwash INTERFACE veilwash_headers)
set_target_properties(veilwash PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/veilwash.h)

# Components, one per Debian package: runtime (the versioned library), dev
# (header, .so link, CMake package), render (the tool), frei0r (the plug-in
# and the editors' descriptions).
install(TARGETS veilwash veilwash_headers EXPORT veilwashTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(WIN32)
  # For toolchains that make their own import library from it.
  install(FILES ${VEILWASH_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME veilwash.def COMPONENT dev)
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
