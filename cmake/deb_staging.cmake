# Run by CPack on the staged install tree just before it packs it (see
# cmake/packaging.cmake): the Debian policy steps that dh_strip,
# dh_installchangelogs and dh_compress would take.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# Only a build configured for the package gets here (cmake/cpack_project.cmake).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb staging: ${ARGN} failed (${status})")
  endif()
endfunction()

# The .comment and .note sections carry only tool-chain notes.
run("${CPACK_KESTRO_STRIP}" --remove-section=.comment --remove-section=.note
  "${root}/${CPACK_KESTRO_BINDIR}/kestro")

# A native package's changelog is changelog.gz. Documents over 4 KiB are
# compressed too, the copyright file never. gzip -n keeps the name and time
# stamp out, so the package is reproducible.
file(COPY_FILE "${CPACK_KESTRO_CHANGELOG}" "${root}/${CPACK_KESTRO_DOCDIR}/changelog")
run(gzip -9nf "${root}/${CPACK_KESTRO_DOCDIR}/changelog"
  "${root}/${CPACK_KESTRO_DOCDIR}/README.md"
  "${root}/${CPACK_KESTRO_MANDIR}/man1/kestro.1")

# The tool calls no C library function that _FORTIFY_SOURCE can check: its
# reads and writes go through buffers whose sizes the compiler cannot see,
# and its messages through fputs(). lintian takes that for a build without
# Debian's flags.
file(WRITE "${root}/share/lintian/overrides/kestro"
  "kestro: hardening-no-fortify-functions [usr/bin/kestro]\n")
