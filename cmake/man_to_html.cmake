# The manual page as one HTML file, for systems without man (the Windows
# archive): mandoc keeps the sections as headings and the tables as HTML
# tables. Run as a script:
#   cmake -DMANDOC=<mandoc> -DPAGE=<page.1> -DOUTPUT=<file.html> -P man_to_html.cmake
execute_process(COMMAND "${MANDOC}" -T html "${PAGE}"
  OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "mandoc -T html ${PAGE} failed (exit status ${status})")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
