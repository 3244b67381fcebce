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
#
# A transcript, an example of "$ " commands each followed by what it
# prints, becomes blocks of commands without the prompt, as every other
# example is, each followed by a block of its output, marked as such: a
# block of commands copied whole runs as it is. A line that starts with
# white space goes on with the command before it.
string(CONCAT output_style
  "    pre.output { margin-left: 2ex; padding-left: 1ex; border-left: 2px solid #888; }\n"
  "    pre.output::before { content: \"prints:\"; display: block; font-style: italic; }\n")
function(split_transcript variable block)
  string(REGEX REPLACE "^<pre>" "" rest "${block}")
  string(REGEX REPLACE "</pre>$" "" rest "${rest}")
  set(result "")
  set(open "")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      set(line "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    if(line MATCHES "^\\$ ")
      set(kind commands)
      string(SUBSTRING "${line}" 2 -1 line)
    elseif(open STREQUAL "commands" AND line MATCHES "^[ \t]")
      set(kind commands)
    else()
      set(kind output)
    endif()
    if(NOT kind STREQUAL open)
      if(open)
        string(APPEND result "</pre>\n")
      endif()
      if(kind STREQUAL "output")
        string(APPEND result "<pre class=\"output\">")
      else()
        string(APPEND result "<pre>")
      endif()
      set(open ${kind})
    endif()
    string(APPEND result "${line}\n")
  endwhile()
  set(${variable} "${result}</pre>" PARENT_SCOPE)
endfunction()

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
  if(block MATCHES "^<pre>\\$ ")
    split_transcript(block "${block}")
  endif()
  string(APPEND page "${before}${block}")
endwhile()
string(REPLACE "  </style>" "${output_style}  </style>" page "${page}")
file(WRITE "${OUTPUT}.tmp" "${page}${html}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
