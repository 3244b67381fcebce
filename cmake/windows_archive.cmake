# Windows: a release archive, `cpack -G ZIP` in the build folder, with
# kestro.exe, the README, the licence, the example and the manual page as
# HTML (Windows has no man), all in one folder.
find_program(KESTRO_MANDOC mandoc)
if(NOT KESTRO_MANDOC)
  message(FATAL_ERROR "kestro: the Windows archive's HTML manual needs mandoc "
    "on the build machine (Debian/Ubuntu: apt-get install mandoc)")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/kestro.html
  COMMAND ${CMAKE_COMMAND} -DMANDOC=${KESTRO_MANDOC}
    -DPAGE=${PROJECT_SOURCE_DIR}/doc/kestro.1 -DOUTPUT=${PROJECT_BINARY_DIR}/kestro.html
    -P ${PROJECT_SOURCE_DIR}/cmake/man_to_html.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/kestro.1 ${PROJECT_SOURCE_DIR}/cmake/man_to_html.cmake
  VERBATIM)
add_custom_target(kestro_html_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/kestro.html)

install(TARGETS kestro RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_BINARY_DIR}/kestro.html DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/blink.s19 DESTINATION examples)
