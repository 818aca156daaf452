# The Debian package of the install tree: `cpack -G DEB` in the build folder writes
# debugpath_VERSION_ARCH.deb. It installs under /usr what cmake/Install.cmake lists,
# with the manual compressed, the static libraries without debug information, and the Debian copyright and changelog files beside it
# (cmake/DebianPackageFiles.cmake); its dependencies come from dpkg-shlibdeps.

set(DEBUGPATH_PACKAGE_MAINTAINER "debugpath developers <debugpath@example.org>"
    CACHE STRING "Maintainer field of the Debian package (Name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME debugpath)
set(CPACK_PACKAGE_VENDOR "debugpath developers")
set(CPACK_PACKAGE_CONTACT "${DEBUGPATH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "UEFI device path tool, debug port driver image and library
devpath converts UEFI device paths between their text form, such as
PciRoot(0x0)/Pci(0x1F,0x2), and their binary form, and reads and writes
boot entries (load options) of an efivarfs directory or of files.
.
The package also holds the x86-64 EFI boot-service driver image that
provides a debug port on COM1, with its linker map, and the device path
library as static libraries with headers and a CMake package
(find_package(debugpath CONFIG), target debugpath::devicepath).")

# Files only the package has; CPack passes CPACK_* variables to the script.
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(CPACK_DEBUGPATH_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog)
set(CPACK_DEBUGPATH_COPYRIGHT ${CMAKE_SOURCE_DIR}/cmake/debian/copyright)
set(CPACK_DEBUGPATH_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianPackageFiles.cmake)

include(CPack)
