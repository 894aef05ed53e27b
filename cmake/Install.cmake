# What `make install` and the Debian package put in place: the game, pmdtool,
# the demo pairs and the help, the man pages, the guide to making pairs, the
# desktop entry, the icons and the AppStream metadata; and how to take it all
# away again.
set(PELMORA_EXEC ${PELMORA_INSTALL_FULL_GAMEDIR}/pelmora)
set(desktop_dir ${CMAKE_BINARY_DIR}/desktop)
# The metadata names a web page and its screenshots only when there is one.
set(PELMORA_METAINFO_LINKS "")
if(PELMORA_HOMEPAGE)
  string(CONCAT PELMORA_METAINFO_LINKS
    "  <url type=\"homepage\">${PELMORA_HOMEPAGE}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>A game in the first level</caption>\n"
    "      <image type=\"source\" width=\"632\" height=\"408\">"
    "${PELMORA_HOMEPAGE}/screenshots/play.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The second level begins</caption>\n"
    "      <image type=\"source\" width=\"632\" height=\"408\">"
    "${PELMORA_HOMEPAGE}/screenshots/level.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(assets/desktop/pelmora.desktop.in ${desktop_dir}/${PELMORA_APP_ID}.desktop @ONLY)
configure_file(assets/desktop/pelmora.metainfo.xml.in
  ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml @ONLY)

# The man pages name the installed folders.
set(PELMORA_DATA_FULL_DIR ${PELMORA_INSTALL_FULL_GAMEDATADIR})
set(PELMORA_GUIDE_FULL_PATH ${PELMORA_INSTALL_FULL_GUIDEDIR}/MAKING-PAIRS.md)
set(PELMORA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
configure_file(docs/man/pelmora.6.in ${PELMORA_MAN_DIR}/pelmora.6 @ONLY)
configure_file(docs/man/pmdtool.1.in ${PELMORA_MAN_DIR}/pmdtool.1 @ONLY)

# Every folder the install writes into, for the record below.
set(install_dirs
  ${PELMORA_INSTALL_GAMEDIR} ${CMAKE_INSTALL_BINDIR} ${PELMORA_INSTALL_GAMEDATADIR}
  ${PELMORA_INSTALL_GUIDEDIR} ${CMAKE_INSTALL_DOCDIR}
  ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS PELMORA_ICON_SIZES)
  list(APPEND install_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# make install keeps a record of the files it wrote and the folders it made
# in the installed data folder, so that make uninstall can take them away
# without writing into the build tree. A package manager keeps its own.
option(PELMORA_INSTALL_RECORD "Keep a record of the install for make uninstall" ON)
set(PELMORA_RECORD ${PELMORA_INSTALL_FULL_GAMEDATADIR}/install-record.txt)
if(PELMORA_INSTALL_RECORD)
  set(full_dirs "")
  foreach(dir IN LISTS install_dirs)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE)
    list(APPEND full_dirs ${dir})
  endforeach()
  configure_file(cmake/InstallRecord.cmake.in ${CMAKE_BINARY_DIR}/InstallRecord.cmake @ONLY)
  install(CODE "set(pelmora_record_step before)"
          CODE "include(\"${CMAKE_BINARY_DIR}/InstallRecord.cmake\")")
endif()

install(TARGETS pelmora RUNTIME DESTINATION ${PELMORA_INSTALL_GAMEDIR})
install(TARGETS pmdtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(demo_pairs GLOBAL PROPERTY PELMORA_DEMO_PAIRS)
install(FILES ${demo_pairs} assets/Pelmora.hlp DESTINATION ${PELMORA_INSTALL_GAMEDATADIR})
install(FILES docs/MAKING-PAIRS.md DESTINATION ${PELMORA_INSTALL_GUIDEDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PELMORA_MAN_DIR}/pelmora.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PELMORA_MAN_DIR}/pmdtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${desktop_dir}/${PELMORA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS PELMORA_ICON_SIZES)
  install(FILES ${PELMORA_ICON_DIR}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${PELMORA_APP_ID}.png)
endforeach()

if(PELMORA_INSTALL_RECORD)
  install(CODE "set(pelmora_record_step after)"
          CODE "include(\"${CMAKE_BINARY_DIR}/InstallRecord.cmake\")")
endif()
configure_file(cmake/Uninstall.cmake.in ${CMAKE_BINARY_DIR}/Uninstall.cmake @ONLY)

# The desktop's own checkers and the man pages' formatter, where they are
# installed (make test installs them).
if(BUILD_TESTING)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(APPSTREAMCLI appstreamcli)
  find_program(MAN man)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_valid
      COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_dir}/${PELMORA_APP_ID}.desktop)
  endif()
  if(APPSTREAMCLI)
    add_test(NAME metainfo_valid
      COMMAND ${APPSTREAMCLI} validate --no-net ${desktop_dir}/${PELMORA_APP_ID}.metainfo.xml)
  endif()
  add_test(NAME install_finds_its_data_and_uninstall_takes_it_all_away
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/install_uninstall.sh ${CMAKE_SOURCE_DIR}
      ${CMAKE_BINARY_DIR} ${PELMORA_INSTALL_FULL_GAMEDIR} ${PELMORA_INSTALL_FULL_GAMEDATADIR}
      ${PELMORA_GUIDE_FULL_PATH} ${CMAKE_INSTALL_PREFIX})
  if(MAN)
    add_test(NAME man_pages_format_cleanly_and_name_every_option
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/man_pages.sh ${PELMORA_BIN_DIR}
        ${PELMORA_MAN_DIR})
  endif()
endif()
