# Debian package of the installed files: `cpack -G DEB` in a build folder
# configured with -DKESTRO_DEBIAN=ON (Debian's hardening flags, dynamic
# link); cmake/cpack_project.cmake refuses any other build.
# kestro has no reporting address: the default is one that can never be
# delivered (.invalid, RFC 2606), in the form dpkg and lintian require.
# Give a real one for a package that is published.
set(KESTRO_MAINTAINER "kestro <none@kestro.invalid>"
  CACHE STRING "Maintainer named in the Debian package")
set(KESTRO_HOMEPAGE "" CACHE STRING "Homepage named in the Debian package, if any")

set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VENDOR "kestro")
set(CPACK_PACKAGE_CONTACT "${KESTRO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Debian wants the long description wrapped below 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "kestro reads a program's object file in Motorola S-record form and\n"
  "writes, in the current directory, rom.dat (the 64 KiB image as 32-bit\n"
  "hex words) and code0.hex to code7.hex, one Intel HEX file per byte lane\n"
  "of a 4, 8, 16, 32 or 64 KB ROM.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(KESTRO_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRO_HOMEPAGE}")
endif()
# Depends is worked out from the binary by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Debian policy on the staged tree (cmake/deb_staging.cmake): manual page
# and changelog compressed, binary without its .comment and .note sections.
set(CPACK_KESTRO_DEBIAN "${KESTRO_DEBIAN}")
set(CPACK_KESTRO_CHANGELOG "${PROJECT_SOURCE_DIR}/packaging/changelog")
set(CPACK_KESTRO_STRIP "${CMAKE_STRIP}")
set(CPACK_KESTRO_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_KESTRO_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_KESTRO_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake")

include(CPack)
