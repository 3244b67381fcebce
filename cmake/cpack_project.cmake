# Read by cpack for each generator before it installs anything (see
# cmake/packaging.cmake), so a refusal here is cpack's only error: the same
# check in the staging script would run after the install and be followed
# by CPack's "Problem compressing the directory".
# A static build draws lintian's statically-linked-binary error and gets no
# Depends; one without Debian's flags draws its hardening tags.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KESTRO_DEBIAN)
  message(FATAL_ERROR "kestro: a Debian package needs the build configured "
    "for it: cmake -S . -B build-deb -DKESTRO_DEBIAN=ON && cmake --build "
    "build-deb && (cd build-deb && cpack -G DEB)")
endif()
