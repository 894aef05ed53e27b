# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC, posix
# threads (std::thread and friends need them).
#   -DPELMORA_LIBS=<prefix>  the libraries from scripts/build-libs.sh windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

# try_compile projects read this file again without the cache: hand them the
# prefix too.
if(NOT PELMORA_LIBS AND DEFINED ENV{PELMORA_LIBS})
  set(PELMORA_LIBS "$ENV{PELMORA_LIBS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_LIBS)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${PELMORA_LIBS})
set(CMAKE_PREFIX_PATH ${PELMORA_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and anything else built for the target run through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
