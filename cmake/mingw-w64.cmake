# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compiler of the
# posix thread model (g++-mingw-w64-x86-64-posix). scripts/build-windows uses
# it; by hand:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#     -DKAVIR_WINDOWS_SYSROOT=/path/to/sysroot -DKAVIR_CHOLMOD=OFF ...
# KAVIR_WINDOWS_SYSROOT holds what the build needs besides the compiler's own
# files: include/glpk.h and lib/libglpk.a built for Windows, and the
# header-only libraries (include/eigen3, include/nlohmann, include/Spectra
# with share/eigen3/cmake and share/cmake/nlohmann_json). The build host's
# /usr/include is never searched: its headers are those of glibc.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVIR_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVIR_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVIR_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVIR_MINGW_HOST}-windres)

# The toolchain file is read again for every check CMake compiles; the
# sysroot is handed on to those checks.
if(NOT KAVIR_WINDOWS_SYSROOT AND DEFINED ENV{KAVIR_WINDOWS_SYSROOT})
  set(KAVIR_WINDOWS_SYSROOT "$ENV{KAVIR_WINDOWS_SYSROOT}")
endif()
if(KAVIR_WINDOWS_SYSROOT)
  set(ENV{KAVIR_WINDOWS_SYSROOT} "${KAVIR_WINDOWS_SYSROOT}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KAVIR_MINGW_HOST} ${KAVIR_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(KAVIR_WINDOWS_SYSROOT)
  set(GLPK_INCLUDE_DIR "${KAVIR_WINDOWS_SYSROOT}/include" CACHE PATH "GLPK header built for Windows")
  set(GLPK_LIBRARY "${KAVIR_WINDOWS_SYSROOT}/lib/libglpk.a" CACHE FILEPATH "GLPK built for Windows")
  set(Eigen3_DIR "${KAVIR_WINDOWS_SYSROOT}/share/eigen3/cmake" CACHE PATH "")
  set(nlohmann_json_DIR "${KAVIR_WINDOWS_SYSROOT}/share/cmake/nlohmann_json" CACHE PATH "")
  # Spectra is found by its headers alone.
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${KAVIR_WINDOWS_SYSROOT}/include")
endif()

# GCC 12 warns of an overlapping copy inside std::string's operator+ at -O2
# where there is none (GCC bug 105329); only MinGW's build shows it here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# One file a user can copy and run: the C++ runtime, libwinpthread and GLPK
# linked in, no DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

