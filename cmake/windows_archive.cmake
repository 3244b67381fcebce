# Windows: a release archive, `cpack -G ZIP` in the build folder, with
# kestro.exe, the README, the licence, the example and the manual page as
# HTML (Windows has no man), all in one folder.
find_program(KESTRO_GROFF groff)
find_program(KESTRO_PERL perl)
if(NOT KESTRO_GROFF OR NOT KESTRO_PERL)
  message(FATAL_ERROR "kestro: the Windows archive's HTML manual needs groff "
    "and perl on the build machine (Debian/Ubuntu: apt-get install groff-base perl)")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/kestro.html
  COMMAND ${KESTRO_PERL} ${PROJECT_SOURCE_DIR}/cmake/man_to_html.pl ${KESTRO_GROFF}
    ${PROJECT_SOURCE_DIR}/doc/kestro.1 ${PROJECT_BINARY_DIR}/kestro.html "kestro(1)"
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/kestro.1 ${PROJECT_SOURCE_DIR}/cmake/man_to_html.pl
  VERBATIM)
add_custom_target(kestro_html_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/kestro.html)

install(TARGETS kestro RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_BINARY_DIR}/kestro.html DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/blink.s19 DESTINATION examples)
