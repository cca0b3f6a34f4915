# What `cmake --install` puts where, and the .deb that CPack makes of it (`cpack -G DEB` in the
# build folder). Desktop integration: a menu entry, icons, AppStream metadata and a MIME type for
# catalogs, so a double-click on a .kvk file opens it in the program.
include(GNUInstallDirs)

set(KORVAN_APP_ID cz.dulok.Korvan2)
set(data ${PROJECT_SOURCE_DIR}/data)

install(TARGETS korvan2-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET korvan2)
    install(TARGETS korvan2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${data}/${KORVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${data}/${KORVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${data}/${KORVAN_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KORVAN_APP_ID}.xml)
install(FILES ${data}/icons/${KORVAN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${data}/icons/hicolor/${size}x${size}/${KORVAN_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/korvan2-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${data}/korvan2-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME korvan2-cli)

set(CPACK_PACKAGE_NAME korvan2)
set(CPACK_PACKAGE_VENDOR "Dulok")
set(CPACK_PACKAGE_CONTACT "Dulok <korvan2@dulok.cz>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 ID3v1 tag editor, renamer and disk catalog (Czech user interface)")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvan 2.0 edits ID3v1 tags of one MP3 file or many at once, shows MPEG audio properties, renames files from tags and fills tags from names, replaces text in names and tags with a preview, writes playlists, compares files and finds duplicates, searches a folder tree by properties and tags, and keeps a catalog of the MP3 files on many disks. korvan2-cli does the same work from scripts.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvan2)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Czech texts of Qt's own dialogs come from the translations package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
