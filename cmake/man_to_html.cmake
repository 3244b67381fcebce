# The manual page as one HTML file, for systems without man (the Windows
# archive): mandoc keeps the sections as headings and the tables as HTML
# tables. Run as a script:
#   cmake -DMANDOC=<mandoc> -DPAGE=<page.1> -DOUTPUT=<file.html> -P man_to_html.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${MANDOC}" -T html "${PAGE}"
  OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "mandoc -T html ${PAGE} failed (exit status ${status})")
endif()
# mandoc breaks an example's line that starts with spaces with a <br/> on a
# line of its own, which inside <pre> is one more line break: a command
# continued by a backslash, copied from the page, would end there.
file(READ "${OUTPUT}.tmp" html)
set(page "")
while(TRUE)
  string(FIND "${html}" "<pre>" start)
  string(FIND "${html}" "</pre>" end)
  if(start EQUAL -1 OR end LESS start)
    break()
  endif()
  math(EXPR length "${end} + 6 - ${start}")
  string(SUBSTRING "${html}" 0 ${start} before)
  string(SUBSTRING "${html}" ${start} ${length} block)
  math(EXPR end "${end} + 6")
  string(SUBSTRING "${html}" ${end} -1 html)
  string(REPLACE "\n<br/>\n" "\n" block "${block}")
  string(APPEND page "${before}${block}")
endwhile()
file(WRITE "${OUTPUT}.tmp" "${page}${html}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
