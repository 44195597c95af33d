# Cross-building for 64-bit Windows with MinGW-w64. The -posix compilers are the ones with std::thread and
# std::mutex. FENWIX_WINDOWS_DEPS names the folder with the libraries built for Windows (scripts/build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_AR ${triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT FENWIX_WINDOWS_DEPS AND DEFINED ENV{FENWIX_WINDOWS_DEPS})
    set(FENWIX_WINDOWS_DEPS $ENV{FENWIX_WINDOWS_DEPS})
endif()
# Try-compile projects get the toolchain file again, but not the cache; the environment carries the folder there.
set(ENV{FENWIX_WINDOWS_DEPS} "${FENWIX_WINDOWS_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FENWIX_WINDOWS_DEPS)

# Libraries and headers come from the Windows build of the dependencies only, never from the build machine;
# programs (moc, rcc) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${FENWIX_WINDOWS_DEPS} /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# One program file each, with no MinGW run-time libraries to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
