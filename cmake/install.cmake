# What `cmake --install` puts under the prefix: the core (and the SDK when it is built) as static
# libraries, the headers an embedder includes below include/tessera, the CMake package
# (find_package(tessera), targets tessera::core and tessera::sdk) and pkg-config files. The
# exported targets carry the include directory and C++20, never our warnings.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSERA_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/tessera)
set(TESSERA_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/tessera)

set(tessera_installed_targets tessera_core)
set(tessera_header_folders kernel core system compositor draw interface input taskbar service)
set(tessera_pkg_config_files tessera)
if(TARGET tessera_sdk)
  list(APPEND tessera_installed_targets tessera_sdk)
  list(APPEND tessera_header_folders sdk)
  list(APPEND tessera_pkg_config_files tessera-sdk)
endif()

install(TARGETS ${tessera_installed_targets} EXPORT tesseraTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/tessera.h ${TESSERA_GENERATED_INCLUDE}/tessera_version.h
  DESTINATION ${TESSERA_INSTALL_INCLUDE})
foreach(folder ${tessera_header_folders})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} DESTINATION ${TESSERA_INSTALL_INCLUDE}
    FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT tesseraTargets NAMESPACE tessera:: DESTINATION ${TESSERA_INSTALL_CMAKE})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tesseraConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tesseraConfig.cmake INSTALL_DESTINATION ${TESSERA_INSTALL_CMAKE})
# Before 1.0 a new minor version may change the ABI, so only the same major.minor matches.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tesseraConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tesseraConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tesseraConfigVersion.cmake DESTINATION ${TESSERA_INSTALL_CMAKE})

foreach(package ${tessera_pkg_config_files})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${package}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${package}.pc
    @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
