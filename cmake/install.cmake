# Install layout: the tool, its manual page, its bash completion, its README,
# its copyright notice and the example, at the GNU standard places below the
# prefix. Windows has a layout of its own.
include(GNUInstallDirs)
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows_archive.cmake)
  return()
endif()

install(TARGETS kestro EXPORT kestroTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/kestro.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads completions/<command> on first use of the command.
install(FILES ${PROJECT_SOURCE_DIR}/completion/kestro
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# CMake package: find_package(kestro) gives the imported target kestro::kestro
# and kestro_add_rom() (cmake/KestroAddRom.cmake). It names only the tool, so
# one copy serves every architecture.
include(CMakePackageConfigHelpers)
set(KESTRO_CMAKEDIR ${CMAKE_INSTALL_DATADIR}/cmake/kestro)
install(EXPORT kestroTargets NAMESPACE kestro:: DESTINATION ${KESTRO_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kestroConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/kestroConfig.cmake
  ${PROJECT_BINARY_DIR}/kestroConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/KestroAddRom.cmake
  DESTINATION ${KESTRO_CMAKEDIR})
# zsh and fish completion. zsh finds _kestro in a folder of $fpath: upstream
# zsh has share/zsh/site-functions there, Debian's zsh has only
# /usr/local/share/zsh/site-functions and, for packages,
# /usr/share/zsh/vendor-completions. fish loads completions from
# fish/vendor_completions.d below each folder of XDG_DATA_DIRS; with
# XDG_DATA_DIRS unset, only from its own data folder's (and /etc/fish).
if(KESTRO_DEBIAN)
  set(kestro_zsh_default ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(kestro_zsh_default ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(KESTRO_ZSH_COMPLETIONDIR ${kestro_zsh_default} CACHE STRING
  "Folder, below the prefix, for the zsh completion _kestro")
set(KESTRO_FISH_COMPLETIONDIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d CACHE STRING
  "Folder, below the prefix or absolute, for the fish completion kestro.fish")
install(FILES ${PROJECT_SOURCE_DIR}/completion/_kestro
  DESTINATION ${KESTRO_ZSH_COMPLETIONDIR})
install(FILES ${PROJECT_SOURCE_DIR}/completion/kestro.fish
  DESTINATION ${KESTRO_FISH_COMPLETIONDIR})
# The manual's examples run on the installed example.
install(FILES ${PROJECT_SOURCE_DIR}/examples/blink.s19
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
