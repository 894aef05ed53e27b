# Cross-compiling for the browser with Debian's emscripten; the same as
# emcmake, and it also finds the libraries of scripts/build-libs.sh web.
#   -DPELMORA_LIBS=<prefix>
# emcc needs NODE_PATH=/usr/share/nodejs in the environment.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT PELMORA_LIBS AND DEFINED ENV{PELMORA_LIBS})
  set(PELMORA_LIBS "$ENV{PELMORA_LIBS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELMORA_LIBS)

if(PELMORA_LIBS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${PELMORA_LIBS})
  list(APPEND CMAKE_PREFIX_PATH ${PELMORA_LIBS})
endif()
