# Cross-compiling the Windows program on Debian with MinGW-w64 (g++-mingw-w64-x86-64).
#
# The -posix compilers: the win32-thread ones of GCC 12 lack std::mutex and std::thread.
# Everything is linked statically, so przelicz.exe needs no DLL of the compiler.
# Programs and tests built here run under wine (wine64), which CTest and
# gtest_discover_tests use through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRZELICZ_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PRZELICZ_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRZELICZ_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PRZELICZ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRZELICZ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PRZELICZ_WINE NAMES wine wine64)
if(PRZELICZ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRZELICZ_WINE})
endif()
