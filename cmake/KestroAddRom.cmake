# kestro_add_rom(<name> INPUT <file.s19> SIZE 4|8|16|32|64
#                [BASE <address>] [END <address>] [SREC_CAT_OPTIONS <option>...]
#                [ABOVE_SIZE_IN_ROM_DAT] [OUTPUT_DIR <dir>] [EXCLUDE_FROM_ALL])
#
# Adds one custom command that runs kestro on INPUT in OUTPUT_DIR (relative
# to the current binary folder; by default the folder <name> in it) and a
# custom target <name> that builds its nine outputs: rom.dat and code0.hex
# to code7.hex. The command runs again when INPUT or the kestro binary
# changes. A relative INPUT is taken from the current source folder; at the
# end of the folder's configure step it must exist or be the output of a
# custom command, or the call fails there. The
# target is part of "all" unless EXCLUDE_FROM_ALL is given; its properties
# KESTRO_OUTPUT_DIR and KESTRO_OUTPUTS name the folder and the nine files.
#
# kestro writes into the folder it runs in under fixed names, so each folder
# belongs to one call. Other targets that use the files should depend on the
# target <name> (add_dependencies) rather than list the files: with the
# Makefile generators, two targets listing them could run kestro twice at
# once. A failed run removes the nine files: kestro writes nothing on a
# rejected input and only part of them when an output fails, so old or
# partial files would otherwise look up to date.
#
# The ROM's window runs from BASE (0 by default) to BASE plus the ROM size,
# and the step fails, naming the addresses, when INPUT holds data outside
# it: kestro itself takes data up to 0xFFFF and keeps what lies above the
# ROM size in rom.dat alone, in no lane file. ABOVE_SIZE_IN_ROM_DAT says
# that such data is meant for rom.dat alone: the window then reaches 64 KiB.
#
# BASE is for firmware linked above kestro's 64 KiB address space (a
# Cortex-M image at 0x08000000, say): INPUT is checked and moved down by
# BASE with srec_cat, srec_cmp and srec_info (the cache variables
# KESTRO_SREC_CAT, KESTRO_SREC_CMP and KESTRO_SREC_INFO, found on the PATH;
# package srecord), so the window starts
# at 0. END, for a banked file of several windows, drops on purpose
# whatever lies outside BASE to END before the check (one page per ROM).
# Each call sees its own window only, so with END nothing here checks that
# the windows of all the calls on one file hold all its data: that is one
# srec_cmp over every window, which the manual gives.
# SREC_CAT_OPTIONS go to srec_cat and srec_cmp before the input's name, for
# a file they would reject and kestro takes: -ignore-checksums for wrong
# checksums, -multiple for overlapping records. srecord has no option for a
# count line (S5 or S6) that does not match the records: the step that
# makes INPUT leaves it out. The moved copy lives in OUTPUT_DIR during the
# run only. A call with none of these three runs kestro alone and finds
# data above the ROM size from rom.dat, which holds all 64 KiB (a data byte
# of zero there goes unseen).
#
# The tool is the target kestro::kestro: the imported one of
# find_package(kestro), or the alias of the kestro target when kestro's
# source tree is added with add_subdirectory.
#
# Run as a script (cmake -P) this file is the build step itself.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # -DKESTRO=<tool> -DINPUT=<file> -DSIZE=<n> -DOUTPUT_DIR=<dir> [-DABOVE_SIZE=ON]
  # [-DSREC_CAT=<srec_cat> -DSREC_CMP=<srec_cmp> -DSREC_INFO=<srec_info>
  #  -DBASE=<address> [-DEND=<address>]
  #  [-DOPTIONS=<options>]]
  set(outputs rom.dat code0.hex code1.hex code2.hex code3.hex code4.hex
    code5.hex code6.hex code7.hex)
  list(TRANSFORM outputs PREPEND "${OUTPUT_DIR}/")
  file(MAKE_DIRECTORY "${OUTPUT_DIR}")
  set(rom_bytes "${SIZE} * 1024")
  if(ABOVE_SIZE)
    set(rom_bytes 0x10000)
  endif()
  set(input "${INPUT}")
  set(run "kestro ${INPUT} -${SIZE}")
  if(DEFINED SREC_CAT)
    # The window: BASE to BASE plus the ROM size (64 KiB for data meant for
    # rom.dat alone), from the data END left.
    math(EXPR high "${BASE} + ${rom_bytes}")
    set(data ${OPTIONS} "${INPUT}")
    set(what "${INPUT}")
    if(DEFINED END)
      list(APPEND data -crop "${BASE}" "${END}")
      string(APPEND what " from ${BASE} to ${END}")
    endif()
    if(high LESS 4294967296)
      # srec_cmp -v lists what only the first file holds: the data outside.
      execute_process(COMMAND "${SREC_CMP}" ${data} ${data} -crop "${BASE}" "${high}" -v
        RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE said)
      string(REGEX MATCH "Left only:[ \t]*([^\n]*)" outside "${listed}")
      set(lister srec_cmp)
    else()
      # A window that reaches the end of the 32-bit space: srec_cmp with a
      # -crop or -exclude filter aborts (an assertion in srecord) on data
      # that ends there, srec_cat -crop 0 BASE does not. The data outside is
      # what lies below BASE, which srec_info lists.
      set(below "${OUTPUT_DIR}/kestro-below.s19")
      execute_process(COMMAND "${SREC_CAT}" ${data} -crop 0 "${BASE}" -o "${below}"
        RESULT_VARIABLE status ERROR_VARIABLE said)
      set(outside "")
      if(status STREQUAL "0")
        file(STRINGS "${below}" records REGEX "^S[123]")
        if(records)
          execute_process(COMMAND "${SREC_INFO}" "${below}" OUTPUT_VARIABLE listed)
          string(REGEX REPLACE ".*Data:[ \t]*" "" listed "${listed}")
          string(REGEX REPLACE "[ \t]*\n[ \t]*" ", " listed "${listed}")
          string(REGEX REPLACE ", $" "" listed "${listed}")
          set(outside ON)
          set(CMAKE_MATCH_1 "${listed}")
          set(status 2)
        endif()
      endif()
      file(REMOVE "${below}")
      set(lister srec_info)
    endif()
    if(NOT status STREQUAL "0")
      file(REMOVE ${outputs})
      if(status STREQUAL "2" AND outside)
        if(ABOVE_SIZE)
          set(window "the 64 KiB of rom.dat")
        else()
          set(window "the ${SIZE} KB ROM")
        endif()
        message(FATAL_ERROR "kestro_add_rom: ${what} holds data outside"
          " ${window} from ${BASE}, which ${lister} lists: ${CMAKE_MATCH_1}; the"
          " outputs in ${OUTPUT_DIR} were removed")
      endif()
      # srecord's reason, and the remedy where kestro takes what it rejects.
      set(remedy "")
      if(said MATCHES "checksum mismatch")
        string(CONCAT remedy "kestro does not check checksums: to take the file as it is,"
          " give the call SREC_CAT_OPTIONS -ignore-checksums; ")
      elseif(said MATCHES "multiple 0x[0-9A-Fa-f]+ values")
        string(CONCAT remedy "kestro keeps the later of two records that overlap: to take"
          " the file as it is, give the call SREC_CAT_OPTIONS -multiple; ")
      elseif(said MATCHES "data record count mismatch")
        string(CONCAT remedy "kestro skips an S5 count line and rejects an S6 one; srecord"
          " has no option for a wrong one: leave it out of the input, as"
          " sed '/^S[56]/d' does, in the step that makes it; ")
      endif()
      message(FATAL_ERROR "${lister} could not read ${what} (exit status ${status}):"
        "\n${said}${remedy}the outputs in ${OUTPUT_DIR} were removed")
    endif()
    # The folder belongs to this ROM alone, so the moved copy can live there.
    set(input "${OUTPUT_DIR}/kestro-base.s19")
    set(run "kestro ${what} moved down by ${BASE} -${SIZE}")
    execute_process(COMMAND "${SREC_CAT}" ${data} -offset "-${BASE}" -o "${input}"
      RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      file(REMOVE ${outputs} "${input}")
      message(FATAL_ERROR "srec_cat could not move ${what} down by ${BASE}"
        " (exit status ${status}); the outputs in ${OUTPUT_DIR} were removed")
    endif()
  endif()
  # kestro prints its message on standard output, which goes to the build log.
  execute_process(COMMAND "${KESTRO}" "${input}" "-${SIZE}"
    WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE status)
  if(DEFINED SREC_CAT)
    file(REMOVE "${input}")
  endif()
  if(NOT status STREQUAL "0")
    file(REMOVE ${outputs})
    message(FATAL_ERROR "${run} failed (exit status ${status});"
      " the outputs in ${OUTPUT_DIR} were removed")
  endif()
  if(NOT DEFINED SREC_CAT AND NOT ABOVE_SIZE AND SIZE LESS 64)
    # rom.dat holds all 64 KiB, one word of 9 bytes a line, a line feed
    # ending it on every system: the digits past the ROM size show data no
    # lane file holds.
    math(EXPR offset "${SIZE} * 256 * 9")
    file(READ "${OUTPUT_DIR}/rom.dat" digits OFFSET ${offset})
    string(REPLACE "\n" "" digits "${digits}")
    if(digits MATCHES "[1-9A-F]")
      string(REGEX MATCH "^0*" zeros "${digits}")
      string(LENGTH "${zeros}" low)
      string(REGEX MATCH "0*$" zeros "${digits}")
      string(LENGTH "${zeros}" high)
      string(LENGTH "${digits}" length)
      math(EXPR low "${SIZE} * 1024 + ${low} / 2" OUTPUT_FORMAT HEXADECIMAL)
      math(EXPR high "${SIZE} * 1024 + (${length} - ${high} - 1) / 2" OUTPUT_FORMAT HEXADECIMAL)
      file(REMOVE ${outputs})
      message(FATAL_ERROR "kestro_add_rom: ${INPUT} holds data from ${low} to"
        " ${high}, at or above the ${SIZE} KB ROM size, which no lane file holds"
        " (ABOVE_SIZE_IN_ROM_DAT keeps it for rom.dat alone); the outputs in"
        " ${OUTPUT_DIR} were removed")
    endif()
  endif()
  return()
endif()

function(kestro_add_rom name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL;ABOVE_SIZE_IN_ROM_DAT"
    "INPUT;SIZE;BASE;END;OUTPUT_DIR" "SREC_CAT_OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestro_add_rom: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_INPUT)
    message(FATAL_ERROR "kestro_add_rom(${name}): INPUT is required")
  endif()
  if(NOT arg_SIZE MATCHES "^(4|8|16|32|64)$")
    message(FATAL_ERROR "kestro_add_rom(${name}): SIZE must be 4, 8, 16, 32 or 64 (KB)")
  endif()
  if(NOT TARGET kestro::kestro)
    message(FATAL_ERROR "kestro_add_rom(${name}): no kestro::kestro target;"
      " call find_package(kestro) or add kestro's source folder first")
  endif()
  # BASE and END: checked before math() sees them: a number of at most 8
  # hexadecimal or 10 decimal digits, no expression. The messages and the
  # build step spell them as the call does.
  set(at "")
  set(srecord "")
  foreach(keyword BASE END)
    if(NOT DEFINED arg_${keyword} AND NOT keyword IN_LIST arg_KEYWORDS_MISSING_VALUES)
      continue()
    endif()
    unset(value)
    set(text "${arg_${keyword}}")
    if(text MATCHES "^0x0*([0-9A-Fa-f]+)$" OR text MATCHES "^(0|[1-9][0-9]*)$")
      string(LENGTH "${CMAKE_MATCH_1}" digits)
      if(digits LESS_EQUAL 10 AND NOT (text MATCHES "^0x" AND digits GREATER 8))
        math(EXPR value "${text}")
      endif()
    endif()
    if(NOT DEFINED value OR value GREATER 4294967295)
      message(FATAL_ERROR "kestro_add_rom(${name}): ${keyword} must be an address"
        " from 0 to 0xffffffff, such as 0x08000000")
    endif()
    set(${keyword} ${value})
    list(APPEND srecord ${keyword})
  endforeach()
  if(NOT DEFINED BASE)
    set(BASE 0)
  endif()
  if(DEFINED END AND NOT END GREATER BASE)
    message(FATAL_ERROR "kestro_add_rom(${name}): END must lie above BASE")
  endif()
  if(arg_SREC_CAT_OPTIONS OR "SREC_CAT_OPTIONS" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    if(NOT arg_SREC_CAT_OPTIONS)
      message(FATAL_ERROR "kestro_add_rom(${name}): SREC_CAT_OPTIONS needs at least one"
        " option, such as -ignore-checksums")
    endif()
    list(APPEND srecord SREC_CAT_OPTIONS)
  endif()
  set(relocation "")
  if(srecord)
    list(GET srecord 0 keyword)
    foreach(tool srec_cat srec_cmp srec_info)
      string(TOUPPER "KESTRO_${tool}" variable)
      find_program(${variable} ${tool})
      if(NOT ${variable})
        message(FATAL_ERROR "kestro_add_rom(${name}): ${keyword} needs ${tool}"
          " (package srecord) to check and move the input, and it was not found;"
          " install it or set ${variable} to its path")
      endif()
    endforeach()
    if(NOT DEFINED arg_BASE)
      set(arg_BASE 0)
    endif()
    list(JOIN arg_SREC_CAT_OPTIONS "$<SEMICOLON>" options)
    set(relocation "-DSREC_CAT=${KESTRO_SREC_CAT}" "-DSREC_CMP=${KESTRO_SREC_CMP}"
      "-DSREC_INFO=${KESTRO_SREC_INFO}"
      "-DBASE=${arg_BASE}" "-DOPTIONS=${options}")
    if(DEFINED END)
      list(APPEND relocation "-DEND=${arg_END}")
    endif()
    if(NOT arg_BASE STREQUAL "0")
      set(at " at ${arg_BASE}")
    endif()
  endif()
  if(arg_ABOVE_SIZE_IN_ROM_DAT)
    list(APPEND relocation "-DABOVE_SIZE=ON")
  endif()
  if(NOT arg_OUTPUT_DIR)
    set(arg_OUTPUT_DIR "${name}")
  endif()
  cmake_path(ABSOLUTE_PATH arg_INPUT BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    NORMALIZE OUTPUT_VARIABLE input)
  cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    NORMALIZE OUTPUT_VARIABLE dir)
  string(REGEX REPLACE "/$" "" dir "${dir}")

  # Two runs in one folder would overwrite each other's files.
  get_property(taken GLOBAL PROPERTY KESTRO_ROM_FOLDERS)
  if(dir IN_LIST taken)
    message(FATAL_ERROR "kestro_add_rom(${name}): ${dir} already holds another ROM")
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRO_ROM_FOLDERS "${dir}")

  set(outputs rom.dat code0.hex code1.hex code2.hex code3.hex code4.hex
    code5.hex code6.hex code7.hex)
  list(TRANSFORM outputs PREPEND "${dir}/")
  # The input may be made by a custom command defined after this call.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kestro_input_made [[${name}]] [[${input}]])")
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" "-DKESTRO=$<TARGET_FILE:kestro::kestro>"
      "-DINPUT=${input}" "-DSIZE=${arg_SIZE}" "-DOUTPUT_DIR=${dir}"
      ${relocation} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    # The target name stands for the binary: a new kestro runs again.
    DEPENDS "${input}" kestro::kestro "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "kestro: ${name} from ${arg_INPUT}${at}, ${arg_SIZE} KB ROM"
    VERBATIM)
  if(arg_EXCLUDE_FROM_ALL)
    add_custom_target(${name} DEPENDS ${outputs})
  else()
    add_custom_target(${name} ALL DEPENDS ${outputs})
  endif()
  set_target_properties(${name} PROPERTIES
    KESTRO_OUTPUT_DIR "${dir}" KESTRO_OUTPUTS "${outputs}")
endfunction()

# At the end of the folder's configure step: INPUT exists or a custom
# command makes it, or the build would fail later on a make rule missing.
function(_kestro_input_made name input)
  get_source_file_property(made "${input}" GENERATED)
  if(NOT EXISTS "${input}" AND NOT made)
    message(FATAL_ERROR "kestro_add_rom(${name}): INPUT ${input} does not exist,"
      " and no custom command of this project makes it (add_custom_command OUTPUT)")
  endif()
endfunction()
