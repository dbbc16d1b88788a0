# Installation and the Debian package (scripts/package.sh builds it): the program, its desktop
# entry, AppStream metadata, icons, the file type of project files, the manual pages, the sample
# projects and the documents Debian asks for. Included from the top CMakeLists.txt.
include(GNUInstallDirs)

set(packaging ${CMAKE_CURRENT_LIST_DIR})
set(icons ${CMAKE_SOURCE_DIR}/resources/icons)
set(generated ${CMAKE_BINARY_DIR}/packaging)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/pultaro)
set(metainfo org.example.pultaro.metainfo.xml)
file(MAKE_DIRECTORY ${generated} ${generated}/de)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${packaging}/changelog ${packaging}/${metainfo} ${packaging}/man/pultaro.1.in
             ${packaging}/man/pultaro.de.1.in)

# The project version is the upstream version. The changelog's newest entry must be for it and
# gives the Debian revision; the AppStream metadata's newest release must be for it and gives
# the release date. Whoever raises the version adds an entry to both.
file(STRINGS ${packaging}/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^pultaro \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is no entry of pultaro: ${changelogTop}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is for ${CMAKE_MATCH_1}, the project "
                      "version is ${PROJECT_VERSION}; add an entry for it")
endif()
set(PULTARO_DEBIAN_REVISION ${CMAKE_MATCH_2})
file(READ ${packaging}/${metainfo} metainfoText)
if(NOT metainfoText MATCHES "<release version=\"([^\"]+)\" date=\"([0-9-]+)\"")
  message(FATAL_ERROR "packaging/${metainfo}: no <release version=... date=...>")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/${metainfo}: the newest release is ${CMAKE_MATCH_1}, the "
                      "project version is ${PROJECT_VERSION}; add a <release> for it")
endif()
set(PULTARO_RELEASE_DATE ${CMAKE_MATCH_2})

# Compressed as Debian wants them: gzip -9, without a time stamp, so that builds are reproducible.
function(pultaro_gzip source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
endfunction()
configure_file(${packaging}/man/pultaro.1.in ${generated}/pultaro.1 @ONLY)
configure_file(${packaging}/man/pultaro.de.1.in ${generated}/de/pultaro.1 @ONLY)
pultaro_gzip(${generated}/pultaro.1 ${generated}/pultaro.1.gz)
pultaro_gzip(${generated}/de/pultaro.1 ${generated}/de/pultaro.1.gz)
pultaro_gzip(${packaging}/changelog ${generated}/changelog.Debian.gz)

install(TARGETS pultaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/pultaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/pultaro.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${icons}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${icons}/pultaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${icons}/application-x-pultaro-project.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
install(FILES ${generated}/pultaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/de/pultaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${packaging}/copyright ${generated}/changelog.Debian.gz DESTINATION ${docdir})
# How a panel PC starts the program at login: connected, full screen and locked.
install(FILES ${CMAKE_SOURCE_DIR}/docs/pultaro-autostart.desktop DESTINATION ${docdir}/examples)
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME pultaro)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pultaro/examples
        FILES_MATCHING PATTERN "*.pulx")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pultaro)
set(CPACK_PACKAGE_CONTACT "Pultaro-Entwickler <pultaro@example.org>")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PULTARO_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator panel for devices on a serial line, UDP or MQTT")
# Lines of the long description as apt shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "Pultaro turns a PC into an operator panel for a microcontroller board or
any device that talks short ASCII frames such as \"#1F10;\" over a serial
line, UDP or an MQTT broker. On a canvas the user builds a dashboard of
analog gauges, numeric displays, time charts, text labels, LEDs, push
buttons, text senders and file recorders, each fed by a formula over 1000
channels; push buttons and text senders send frames back. A dashboard and
its ports are saved as a project file (*.pulx). The user interface is
German. Sample projects are in /usr/share/pultaro/examples.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The dependencies come from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons speak German only with Qt's translations; the program runs
# without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# A local broker and its command-line clients, and socat for a serial link without hardware:
# what the sample projects are fed with.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto, mosquitto-clients, socat")
set(CPACK_STRIP_FILES ON)
# The description holds quotes: CPack writes every value escaped.
set(CPACK_VERBATIM_VARIABLES ON)
# Desktop entries, icons, MIME types and manual pages are registered by the triggers of
# desktop-file-utils, the icon cache, shared-mime-info and man-db; the package needs no scripts
# of its own.
include(CPack)
