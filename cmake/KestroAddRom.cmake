# kestro_add_rom(<name> INPUT <file.s19> SIZE 4|8|16|32|64
#                [BASE <address>] [OUTPUT_DIR <dir>] [EXCLUDE_FROM_ALL])
#
# Adds one custom command that runs kestro on INPUT in OUTPUT_DIR (relative
# to the current binary folder; by default the folder <name> in it) and a
# custom target <name> that builds its nine outputs: rom.dat and code0.hex
# to code7.hex. The command runs again when INPUT or the kestro binary
# changes. A relative INPUT is taken from the current source folder. The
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
# BASE is for firmware linked above kestro's 64 KiB address space (a
# Cortex-M image at 0x08000000, say): every record of INPUT is first moved
# down by BASE with srec_cat (the cache variable KESTRO_SREC_CAT, found on
# the PATH; package srecord), so the ROM's window starts at 0. Nothing is
# cropped: data outside BASE to BASE + 0xFFFF still fails the run with
# kestro's range error. The moved copy lives in OUTPUT_DIR during the run
# only.
#
# The tool is the target kestro::kestro: the imported one of
# find_package(kestro), or the alias of the kestro target when kestro's
# source tree is added with add_subdirectory.
#
# Run as a script (cmake -P) this file is the build step itself.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # -DKESTRO=<tool> -DINPUT=<file> -DSIZE=<n> -DOUTPUT_DIR=<dir>
  # [-DBASE=<address> -DSREC_CAT=<srec_cat>]
  set(outputs rom.dat code0.hex code1.hex code2.hex code3.hex code4.hex
    code5.hex code6.hex code7.hex)
  list(TRANSFORM outputs PREPEND "${OUTPUT_DIR}/")
  file(MAKE_DIRECTORY "${OUTPUT_DIR}")
  set(input "${INPUT}")
  set(run "kestro ${INPUT} -${SIZE}")
  if(DEFINED BASE)
    # The folder belongs to this ROM alone, so the moved copy can live there.
    set(input "${OUTPUT_DIR}/kestro-base.s19")
    set(run "kestro ${INPUT} moved down by ${BASE} -${SIZE}")
    execute_process(COMMAND "${SREC_CAT}" "${INPUT}" -offset "-${BASE}"
      -o "${input}" RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      file(REMOVE ${outputs} "${input}")
      message(FATAL_ERROR "srec_cat could not move ${INPUT} down by ${BASE}"
        " (exit status ${status}); the outputs in ${OUTPUT_DIR} were removed")
    endif()
  endif()
  # kestro prints its message on standard output, which goes to the build log.
  execute_process(COMMAND "${KESTRO}" "${input}" "-${SIZE}"
    WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE status)
  if(DEFINED BASE)
    file(REMOVE "${input}")
  endif()
  if(NOT status STREQUAL "0")
    file(REMOVE ${outputs})
    message(FATAL_ERROR "${run} failed (exit status ${status});"
      " the outputs in ${OUTPUT_DIR} were removed")
  endif()
  return()
endif()

function(kestro_add_rom name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "INPUT;SIZE;BASE;OUTPUT_DIR" "")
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
  set(relocation "")
  set(at "")
  if(DEFINED arg_BASE OR "BASE" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    # Checked before math() sees it: a number of at most 8 hexadecimal or
    # 10 decimal digits, no expression.
    unset(base)
    if(arg_BASE MATCHES "^0x0*([0-9A-Fa-f]+)$" OR arg_BASE MATCHES "^(0|[1-9][0-9]*)$")
      string(LENGTH "${CMAKE_MATCH_1}" digits)
      if(digits LESS_EQUAL 10 AND NOT (arg_BASE MATCHES "^0x" AND digits GREATER 8))
        math(EXPR base "${arg_BASE}")
      endif()
    endif()
    if(NOT DEFINED base OR base GREATER 4294967295)
      message(FATAL_ERROR "kestro_add_rom(${name}): BASE must be an address"
        " from 0 to 0xffffffff, such as 0x08000000")
    endif()
    math(EXPR base "${base}" OUTPUT_FORMAT HEXADECIMAL)
    find_program(KESTRO_SREC_CAT srec_cat)
    if(NOT KESTRO_SREC_CAT)
      message(FATAL_ERROR "kestro_add_rom(${name}): BASE needs srec_cat"
        " (package srecord) to move the input down, and it was not found;"
        " install it or set KESTRO_SREC_CAT to its path")
    endif()
    set(relocation "-DBASE=${base}" "-DSREC_CAT=${KESTRO_SREC_CAT}")
    set(at " at ${arg_BASE}")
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
