# What `cmake --install` puts where (relative to the prefix, /usr/local unless told):
#   bin/devpath                                   the tool
#   share/man/man1/devpath.1                      its manual
#   share/bash-completion/completions/devpath     its bash completion
#   share/debugpath/debugpath.efi, debugpath.map  the driver image and its linker map
#   lib/libdebugpath_host.a, lib/libdevpath_core.a
#                                                 the library and the whole-path and
#                                                 load option code, for other programs
#   include/debugpath/...                         their headers, in the source layout
#   lib/cmake/debugpath/                          the CMake package: debugpath::devicepath

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DEBUGPATH_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/debugpath)
set(DEBUGPATH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/debugpath)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual carries the project's version.
set(DEVPATH_MANUAL ${CMAKE_BINARY_DIR}/tools/devpath.1)
configure_file(${CMAKE_SOURCE_DIR}/tools/devpath/devpath.1.in ${DEVPATH_MANUAL} @ONLY)

install(TARGETS devpath RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DEVPATH_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/tools/devpath/devpath.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME devpath)

if(DEBUGPATH_IMAGE)
  install(FILES ${EFI_IMAGE_PATH} ${EFI_MAP_PATH} DESTINATION ${CMAKE_INSTALL_DATADIR}/debugpath)
endif()

# The libraries for other CMake projects. Consumers include headers by their path in
# this tree ("tools/devpath/PathText.h"), as the sources themselves do; position
# independent so that they link into PIE programs and shared libraries alike.
set_target_properties(debugpath_host PROPERTIES EXPORT_NAME host POSITION_INDEPENDENT_CODE ON)
set_target_properties(devpath_core PROPERTIES EXPORT_NAME devicepath POSITION_INDEPENDENT_CODE ON)
target_compile_features(debugpath_host PUBLIC cxx_std_20)
# The same names inside this build, for projects that add it as a subdirectory.
add_library(debugpath::host ALIAS debugpath_host)
add_library(debugpath::devicepath ALIAS devpath_core)
install(TARGETS debugpath_host devpath_core EXPORT debugpathTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${DEBUGPATH_INCLUDE_DIR})
file(GLOB_RECURSE DEBUGPATH_HEADERS RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/driver/*.h ${CMAKE_SOURCE_DIR}/support/*.h ${CMAKE_SOURCE_DIR}/print/*.h
  ${CMAKE_SOURCE_DIR}/devicepath/*.h ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/tools/devpath/*.h)
foreach(HEADER ${DEBUGPATH_HEADERS})
  get_filename_component(HEADER_DIR ${HEADER} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${HEADER} DESTINATION ${DEBUGPATH_INCLUDE_DIR}/${HEADER_DIR})
endforeach()

install(EXPORT debugpathTargets NAMESPACE debugpath:: DESTINATION ${DEBUGPATH_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/debugpathConfig.cmake.in
  ${CMAKE_BINARY_DIR}/debugpathConfig.cmake INSTALL_DESTINATION ${DEBUGPATH_CMAKE_DIR})
# 0.x releases may change the interface with every minor version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/debugpathConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/debugpathConfig.cmake ${CMAKE_BINARY_DIR}/debugpathConfigVersion.cmake
        DESTINATION ${DEBUGPATH_CMAKE_DIR})
