# SDL2 and SDL2_ttf (with HarfBuzz, FreeType and zlib) as built for the browser into
# PELMORA_WEB_PREFIX, under the names the native build's pkg-config gives.
set(PELMORA_WEB_PREFIX "" CACHE PATH "The libraries built by scripts/build-libs.sh web")
if(NOT EXISTS ${PELMORA_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "PELMORA_WEB_PREFIX (${PELMORA_WEB_PREFIX}) holds no SDL2 built for the "
                      "browser: run scripts/build-libs.sh web")
endif()
set(web_lib ${PELMORA_WEB_PREFIX}/lib)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${PELMORA_WEB_PREFIX}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${web_lib}/libSDL2.a)
add_library(PkgConfig::SDL2TTF INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2TTF INTERFACE ${PELMORA_WEB_PREFIX}/include/SDL2)
# Text is shaped by HarfBuzz, as Debian's SDL2_ttf does: the same advances,
# the same pixels.
target_link_libraries(PkgConfig::SDL2TTF INTERFACE ${web_lib}/libSDL2_ttf.a
                      ${web_lib}/libharfbuzz.a ${web_lib}/libfreetype.a ${web_lib}/libz.a
                      PkgConfig::SDL2)
