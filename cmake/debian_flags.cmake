# Debian's build flags, as dpkg-buildpackage would give them with every
# hardening feature: fortify, stack protector, PIE (the compiler's default),
# RELRO and BIND_NOW. CMake takes no CPPFLAGS, so they join the compile flags.
if(KESTRO_STATIC)
  message(FATAL_ERROR "kestro: KESTRO_DEBIAN needs a dynamic link: -DKESTRO_STATIC=OFF")
endif()
find_program(KESTRO_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KESTRO_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "kestro: KESTRO_DEBIAN needs dpkg-buildflags "
    "(Debian/Ubuntu: apt-get install dpkg-dev)")
endif()
set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # From the source folder, so that -ffile-prefix-map maps it.
  execute_process(COMMAND ${KESTRO_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${flags_CPPFLAGS} ${flags_CXXFLAGS})
add_link_options(${flags_LDFLAGS})
