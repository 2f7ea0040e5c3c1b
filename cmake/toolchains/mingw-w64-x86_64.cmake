# Windows x86-64 with Debian's mingw-w64 (POSIX thread model). Programs and
# DLLs are linked statically, so that wine needs none of the compiler's
# runtime DLLs; tests run under wine. scripts/cross_check.sh uses this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# ctest runs the Windows programs under wine; the caller sets WINEPREFIX and
# WINEDEBUG (scripts/cross_check.sh does).
find_program(TARVOMEX_WINE NAMES wine)
if(TARVOMEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVOMEX_WINE})
endif()
