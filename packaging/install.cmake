# Installing as a Linux program (cmake --install, the GNU install directories) and the Debian
# package built from that installation (cpack -G DEB, or the target "package"):
#   bin/nimbrel                                  the cleaner, as a command
#   share/nimbrel/Nimbrel.hlp, Nimbrel.cnt       its help, found from bin/ as ../share/nimbrel/
#   share/applications/<id>.desktop              the menu entry
#   share/icons/hicolor/scalable/apps/<id>.svg   the program icon
#   share/metainfo/<id>.metainfo.xml             AppStream metadata
#   share/man/man1/nimbrel.1.gz                  the manual page
#   share/man/<language>/man1/nimbrel.1.gz       the manual page in the other languages
#   share/doc/nimbrel/copyright, changelog.gz    the licence and the release history
# The programs' translations and the help in other languages are built into the program.
# The setup program is not installed: it installs the cleaner for one user from the
# distribution folder (build/dist/), which a package has no use for.

set(NIMBREL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/nimbrel)
set(_generated ${CMAKE_BINARY_DIR}/packaging)

# The program is Nimbrel in the build folder and the command nimbrel once installed. A renamed
# program is not stripped by "--strip" (or by CPack) as a target would be, so this does it.
install(PROGRAMS $<TARGET_FILE:Nimbrel> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME nimbrel)
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nimbrel\"
        COMMAND_ERROR_IS_FATAL ANY)
endif()")

install(FILES ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.hlp
              ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.cnt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nimbrel)

# The screenshot's size for the AppStream data, from its PNG header (width and height are the
# big-endian words at bytes 16 and 20).
set(_screenshot ${PROJECT_SOURCE_DIR}/doc/screenshot.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_screenshot})
file(READ ${_screenshot} _size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${_size} 0 8 _width)
string(SUBSTRING ${_size} 8 8 _height)
math(EXPR NIMBREL_SCREENSHOT_WIDTH "0x${_width}")
math(EXPR NIMBREL_SCREENSHOT_HEIGHT "0x${_height}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/nimbrel.desktop.in
    ${_generated}/${NIMBREL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nimbrel.metainfo.xml.in
    ${_generated}/${NIMBREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_generated}/${NIMBREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_generated}/${NIMBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/cleaner/window/icons/nimbrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${NIMBREL_APP_ID}.svg)

# Compressed as Debian keeps them; gzip -n leaves out the time, so the files are reproducible.
set(_gzipped)
set(_pages "doc/nimbrel.1|nimbrel.1.gz")
foreach(language IN LISTS NIMBREL_LANGUAGES)
    file(MAKE_DIRECTORY ${_generated}/${language})
    list(APPEND _pages "doc/${language}/nimbrel.1|${language}/nimbrel.1.gz")
endforeach()
foreach(pair IN LISTS _pages ITEMS "packaging/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 output)
    add_custom_command(OUTPUT ${_generated}/${output}
        COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${_generated}/${output}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    list(APPEND _gzipped ${_generated}/${output})
endforeach()
add_custom_target(nimbrel_install_files ALL DEPENDS ${_gzipped})
install(FILES ${_generated}/nimbrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(language IN LISTS NIMBREL_LANGUAGES)
    install(FILES ${_generated}/${language}/nimbrel.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
endforeach()
install(FILES ${_generated}/changelog.gz DESTINATION ${NIMBREL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${NIMBREL_DOCDIR} RENAME copyright)

# The Debian package. Its dependencies are read from the program by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Nimbrel developers <${NIMBREL_AUTHOR_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${NIMBREL_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NIMBREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's faces, the desktop's handler for the Info page's links, and Qt's own texts (the
# buttons of its dialogs) in the languages the program speaks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"disk-space cleaner for the desktop
Nimbrel empties chosen folders (the temporary folder, recently used
documents, the web browser's cache and folders of your own), scans the
fixed drives for junk files by name pattern and deletes the ones you
tick. It keeps a running total of the space it has freed and can clean
unattended at every login.
.
It never follows a symbolic link, never crosses into another file system
and never deletes other users' files or files in use.")
include(CPack)
