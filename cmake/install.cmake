# Install layout: the tool, its manual page, its bash completion, its README,
# its copyright notice and the example, at the GNU standard places below the
# prefix. Windows has a layout of its own.
include(GNUInstallDirs)
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows_archive.cmake)
  return()
endif()

install(TARGETS kestro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/kestro.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads completions/<command> on first use of the command.
install(FILES ${PROJECT_SOURCE_DIR}/completion/kestro
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The manual's examples run on the installed example.
install(FILES ${PROJECT_SOURCE_DIR}/examples/blink.s19
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
