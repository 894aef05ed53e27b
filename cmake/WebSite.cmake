# The page: the game built for the browser, and the static files beside it,
# all in ${PELMORA_SITE_DIR} and nothing else needed to serve it.
set(PELMORA_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(web_dir ${CMAKE_SOURCE_DIR}/src/platform/web)
set(PELMORA_FONT_FILE /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf CACHE FILEPATH
    "IPA P Gothic, shipped unmodified with its licence")
set(PELMORA_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright CACHE FILEPATH
    "The font's licence text")

# What the game finds in its folder, laid out as an install (ProgramFolder):
# the demo pairs, the help and the font.
set(data_dir ${CMAKE_BINARY_DIR}/webdata)
get_property(demo_pairs GLOBAL PROPERTY PELMORA_DEMO_PAIRS)
set(data_files)
foreach(from ${demo_pairs} ${CMAKE_SOURCE_DIR}/assets/Pelmora.hlp)
  get_filename_component(name ${from} NAME)
  list(APPEND data_files ${data_dir}/${name})
  add_custom_command(OUTPUT ${data_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${data_dir}/${name} DEPENDS ${from} VERBATIM)
endforeach()
foreach(pair ipagp.ttf:${PELMORA_FONT_FILE} IPA_Font_License.txt:${PELMORA_FONT_LICENCE})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 from)
  list(APPEND data_files ${data_dir}/fonts/${name})
  add_custom_command(OUTPUT ${data_dir}/fonts/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${data_dir}/fonts/${name} DEPENDS ${from} VERBATIM)
endforeach()
add_custom_target(web_data DEPENDS ${data_files})
add_dependencies(web_data demo_pairs)

# A program built as a page: OUTPUT.html in FOLDER with its script, its
# code and the game's folder preloaded beside it.
function(pelmora_web_page target folder output)
  set_target_properties(${target} PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${folder}
                                             OUTPUT_NAME ${output})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${web_dir}/library.js ${web_dir}/page/shell.html ${data_files})
  add_dependencies(${target} web_data)
  target_link_options(${target} PRIVATE
    # The game's loop and its nested modal loops run as they are, pausing
    # for the browser at each wait.
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=['pelmora_sleep','pelmora_persist']"
    -sALLOW_MEMORY_GROWTH=1
    # The game's end runs what the desktop's does, and the page says so.
    -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=64MB
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    # Debian's emcc crashes in its HTML minifier after writing the page.
    -sMINIFY_HTML=0
    -sENVIRONMENT=web
    --js-library ${web_dir}/library.js
    --shell-file ${web_dir}/page/shell.html
    --preload-file ${data_dir}@/pelmora/share/pelmora)
endfunction()
pelmora_web_page(pelmora ${PELMORA_SITE_DIR} index)

# Beside the page: the manifest, the icons, the font's licence and the
# service worker, which keeps every file of the site for offline play.
set(site_icons)
set(site_icons_from)
foreach(size 32 48 64 128 256)
  list(APPEND site_icons ${PELMORA_SITE_DIR}/icons/${size}.png)
  list(APPEND site_icons_from ${PELMORA_ICON_DIR}/${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${PELMORA_SITE_DIR}/sw.js ${PELMORA_SITE_DIR}/manifest.webmanifest ${site_icons}
         ${PELMORA_SITE_DIR}/IPA_Font_License.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PELMORA_SITE_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/page/manifest.webmanifest ${PELMORA_SITE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${PELMORA_FONT_LICENCE} ${PELMORA_SITE_DIR}/IPA_Font_License.txt
  COMMAND ${CMAKE_COMMAND} -DSITE=${PELMORA_SITE_DIR} -DICONS=${PELMORA_ICON_DIR}
          -DTEMPLATE=${web_dir}/page/sw.js.in -P ${CMAKE_SOURCE_DIR}/cmake/WebSiteFiles.cmake
  DEPENDS pelmora ${site_icons_from} ${web_dir}/page/sw.js.in ${web_dir}/page/manifest.webmanifest
          ${CMAKE_SOURCE_DIR}/cmake/WebSiteFiles.cmake
  COMMENT "Laying out the page's folder"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${PELMORA_SITE_DIR}/sw.js)
add_dependencies(site desktop_art)
