# What a Windows player gets: the program folder as it is played (the
# programs, the font with its licence, the demo pairs, the help), packed as
# a zip to unpack anywhere and as an installer made with NSIS.
#   make windows: build-windows/pelmora-VERSION-windows-x64.zip and
#   build-windows/pelmora-VERSION-windows-x64-setup.exe
set(PELMORA_FONT_FILE /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf CACHE FILEPATH
  "IPA P Gothic, shipped unmodified beside the program (fonts-ipafont-gothic)")
set(PELMORA_FONT_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright CACHE FILEPATH
  "The font's licence text, shipped beside it")
foreach(file ${PELMORA_FONT_FILE} ${PELMORA_FONT_LICENCE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: install fonts-ipafont-gothic")
  endif()
endforeach()
# Beside the program in the build folder too, so that it plays from there.
configure_file(${PELMORA_FONT_FILE} ${PELMORA_BIN_DIR}/ipagp.ttf COPYONLY)
configure_file(${PELMORA_FONT_LICENCE} ${PELMORA_BIN_DIR}/IPA_Font_License.txt COPYONLY)

set(package_name pelmora-${PROJECT_VERSION}-windows-x64)
set(stage ${CMAKE_BINARY_DIR}/package/${package_name})
get_property(demo_pairs GLOBAL PROPERTY PELMORA_DEMO_PAIRS)
set(package_files
  $<TARGET_FILE:pelmora> $<TARGET_FILE:pmdtool>
  ${PELMORA_BIN_DIR}/ipagp.ttf ${PELMORA_BIN_DIR}/IPA_Font_License.txt
  ${PELMORA_BIN_DIR}/Pelmora.hlp ${demo_pairs})

set(PELMORA_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${package_name}.zip)
add_custom_command(
  OUTPUT ${PELMORA_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${package_files} ${stage}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PELMORA_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
          ${CMAKE_COMMAND} -E tar cf ${PELMORA_WINDOWS_ZIP} --format=zip ${package_name}
  DEPENDS pelmora pmdtool demo_pairs ${package_files}
  COMMENT "Packing ${package_name}.zip"
  VERBATIM)

# The installer: Program Files, a Start menu entry, an uninstaller that
# takes away what it put there and leaves the player's own files.
find_program(MAKENSIS makensis REQUIRED)
set(PELMORA_UNINSTALL_PAIRS)
foreach(name ${PELMORA_DEMO_PAIR_NAMES})
  string(TOUPPER ${name} upper)
  string(APPEND PELMORA_UNINSTALL_PAIRS "  Delete \"$INSTDIR\\${upper}.PMD\"\n")
endforeach()
set(PELMORA_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/${package_name}-setup.exe)
configure_file(${CMAKE_SOURCE_DIR}/assets/windows/installer.nsi.in
  ${CMAKE_BINARY_DIR}/installer.nsi @ONLY)
add_custom_command(
  OUTPUT ${PELMORA_WINDOWS_SETUP}
  COMMAND ${MAKENSIS} -V2 -DSTAGE=${stage} -DOUTFILE=${PELMORA_WINDOWS_SETUP}
          ${CMAKE_BINARY_DIR}/installer.nsi
  DEPENDS ${PELMORA_WINDOWS_ZIP} ${CMAKE_BINARY_DIR}/installer.nsi
  COMMENT "Making ${package_name}-setup.exe"
  VERBATIM)

add_custom_target(windows_package DEPENDS ${PELMORA_WINDOWS_ZIP} ${PELMORA_WINDOWS_SETUP})
