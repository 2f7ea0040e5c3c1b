# Linux aarch64 with Debian's cross compiler. Programs run under qemu-user,
# which finds the aarch64 loader and libraries through -L (a static link
# would draw glibc's warnings about GoogleTest's network calls).
# scripts/cross_check.sh uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TARVOMEX_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(TARVOMEX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVOMEX_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()
