# Cross-build of qrx.exe for Windows with MinGW-w64 on a Linux machine:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# QRX_MINGW_ARCH selects x86_64 (default) or i686. The program is linked
# statically, so that it runs from a bare directory; tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(QRX_MINGW_ARCH x86_64 CACHE STRING "MinGW-w64 target: x86_64 or i686")
set(CMAKE_SYSTEM_PROCESSOR ${QRX_MINGW_ARCH})
set(QRX_MINGW_PREFIX ${QRX_MINGW_ARCH}-w64-mingw32)

# The posix threads variant of the compiler when installed, else the plain
# (win32 threads) one: qrx starts no threads, either serves.
foreach(variant -posix -win32 "")
  find_program(QRX_MINGW_CXX NAMES ${QRX_MINGW_PREFIX}-g++${variant})
  if(QRX_MINGW_CXX)
    break()
  endif()
endforeach()
if(NOT QRX_MINGW_CXX)
  message(FATAL_ERROR "${QRX_MINGW_PREFIX}-g++ not found (apt-get install g++-mingw-w64-x86-64)")
endif()
set(CMAKE_CXX_COMPILER ${QRX_MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${QRX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QRX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable with the C++ runtime and winpthread inside, and a stack
# reserve of 64 MB (deeply nested macro calls recurse; Linux gives 8 MB and
# more on demand, Windows 1 MB unless the program asks).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,67108864")

# The end-to-end tests run the program through wine when it is there: the
# 64-bit loader itself for x86_64 (the `wine` script warns on standard error
# when the 32-bit half is not installed).
if(QRX_MINGW_ARCH STREQUAL "x86_64")
  find_program(QRX_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
else()
  find_program(QRX_WINE NAMES wine)
endif()
if(QRX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QRX_WINE})
endif()
