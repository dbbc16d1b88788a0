# Installation and the Debian package (scripts/package.sh builds it): the program, its desktop
# entry, its icons and the file type of project files. Included from the top CMakeLists.txt.
include(GNUInstallDirs)

set(icons ${CMAKE_SOURCE_DIR}/resources/icons)
install(TARGETS pultaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pultaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pultaro.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${icons}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${icons}/pultaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${icons}/application-x-pultaro-project.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pultaro)
set(CPACK_PACKAGE_CONTACT "Pultaro-Entwickler <pultaro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Bedienpult für Geräte an serieller Schnittstelle oder UDP")
# Lines of the long description as apt shows them.
set(CPACK_PACKAGE_DESCRIPTION
    "Pultaro macht aus dem PC ein Bedienpult für Mikrocontroller-Boards und
andere Geräte, die über eine serielle Schnittstelle oder über UDP kurze
ASCII-Befehle austauschen. Auf einer Arbeitsfläche entsteht aus Analog- und
Digitalanzeigen, Zeitdiagrammen, Leuchtdioden, Tastern, Zeichenausgaben und
Dateischreibern ein Bedienfeld, das als Projektdatei (*.pulx) gespeichert wird.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The dependencies come from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons speak German only with Qt's translations; the program runs
# without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)
# Desktop entries, icons and MIME types are registered by the triggers of desktop-file-utils,
# the icon cache and shared-mime-info; the package needs no scripts of its own.
include(CPack)
