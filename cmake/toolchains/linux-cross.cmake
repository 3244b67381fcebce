# Shared part of the Linux cross toolchains: Debian's cross g++ for
# KESTRO_TRIPLE, its sysroot under /usr/<triple>, and qemu-user to run what
# it builds (ctest, test discovery, and the tests that spawn the tool).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KESTRO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KESTRO_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRO_QEMU} -L /usr/${KESTRO_TRIPLE})
