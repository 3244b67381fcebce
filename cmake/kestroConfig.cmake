# find_package(kestro): the installed tool as the imported executable
# kestro::kestro, and kestro_add_rom() to run it in a build.
if(CMAKE_VERSION VERSION_LESS 3.20)
  set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
  set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE "kestro_add_rom needs CMake 3.20 or later")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/kestroTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/KestroAddRom.cmake")
