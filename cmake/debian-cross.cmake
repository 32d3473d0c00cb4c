# Cross-compiles for another Linux machine with one of Debian's cross compilers, and runs what
# it builds there under qemu-user:
#   cmake -B build-aarch64 --toolchain cmake/debian-cross.cmake -DMAZE_TARGET=aarch64-linux-gnu
# for aarch64-linux-gnu (g++-aarch64-linux-gnu), s390x-linux-gnu (g++-s390x-linux-gnu) or
# i686-linux-gnu (g++-i686-linux-gnu), with qemu-user.
set(MAZE_TARGET "" CACHE STRING "The machine to build for, as its compiler's prefix names it")
# The compiler checks' own projects read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MAZE_TARGET)
if(NOT MAZE_TARGET)
  message(FATAL_ERROR "name the machine: -DMAZE_TARGET=aarch64-linux-gnu, say")
endif()
string(REGEX REPLACE "-.*" "" processor "${MAZE_TARGET}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${MAZE_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${MAZE_TARGET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MAZE_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Linked statically: qemu-user runs a dynamically linked 32-bit PC program that starts a thread
# into a hang of its own, and a static one needs none of the machine's libraries beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# qemu-user names the 32-bit PC i386; the machine's own libraries are in its folder.
string(REPLACE "i686" "i386" emulated "${processor}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${emulated} -L /usr/${MAZE_TARGET})
