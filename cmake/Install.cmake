# What `make install` and the Debian package put in place: the programs,
# the demo pairs and the help in share/pelmora, the desktop entry, the icons
# and the AppStream metadata; and how to take it all away again.
set(PELMORA_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/pelmora)
set(desktop_dir ${CMAKE_BINARY_DIR}/desktop)
configure_file(assets/desktop/pelmora.desktop.in ${desktop_dir}/${PELMORA_APP_ID}.desktop @ONLY)
configure_file(assets/desktop/pelmora.metainfo.xml.in
  ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS pelmora pmdtool pelmora-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(demo_pairs GLOBAL PROPERTY PELMORA_DEMO_PAIRS)
install(FILES ${demo_pairs} assets/Pelmora.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/pelmora)
install(FILES ${desktop_dir}/${PELMORA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${PELMORA_ICON_SIZES})
  install(FILES ${PELMORA_ICON_DIR}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${PELMORA_APP_ID}.png)
endforeach()

# Removes every file the last install wrote (install_manifest.txt), and the
# game's own data folder once empty.
configure_file(cmake/Uninstall.cmake.in ${CMAKE_BINARY_DIR}/Uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/Uninstall.cmake)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm game of left and right calls, with Japanese texts")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A pair of computer-played characters and the player take turns, one bar each, "
  "while a tempo gauge fills; the player presses the left or right beat button "
  "the chant requires. Three levels, ten best scores kept per player. "
  "Includes pmdtool, to make new pairs of characters.")
set(CPACK_PACKAGE_CONTACT "Pelmora developers <pelmora@pelmora.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELMORA_HOMEPAGE})
# The libraries come from what the programs link; the Japanese font is read
# at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
include(CPack)

# The desktop's own checkers, where they are installed (make test installs
# them).
if(BUILD_TESTING)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(APPSTREAMCLI appstreamcli)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_valid
      COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_dir}/${PELMORA_APP_ID}.desktop)
  endif()
  if(APPSTREAMCLI)
    add_test(NAME metainfo_valid
      COMMAND ${APPSTREAMCLI} validate --no-net ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml)
  endif()
endif()
