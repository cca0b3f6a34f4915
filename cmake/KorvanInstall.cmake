# What `cmake --install` puts where, and the two .deb packages that CPack makes of it
# (`cpack -G DEB` in the build folder): korvan2-cli, the command-line program alone, which pulls in
# no graphical library, and korvan2, the desktop program, which depends on it. Desktop integration:
# a menu entry, icons, AppStream metadata and a MIME type for catalogs, so a double-click on a .kvk
# file opens it in the program.
include(GNUInstallDirs)

set(KORVAN_APP_ID cz.dulok.Korvan2)
set(data ${PROJECT_SOURCE_DIR}/data)
set(docs ${PROJECT_SOURCE_DIR}/docs)
set(staged ${PROJECT_BINARY_DIR}/packaging)

# Man pages and the changelog go out compressed as Debian wants them: gzip -9 without a name or a
# time stamp, so the same source makes the same package. Done at configure time; editing a source
# configures again.
file(MAKE_DIRECTORY ${staged})
function(korvan_gzip source target)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${staged}/${target} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()
korvan_gzip(${docs}/korvan2-cli.1 korvan2-cli.1.gz)
korvan_gzip(${docs}/korvan2.1 korvan2.1.gz)
korvan_gzip(${data}/debian/changelog changelog.gz)

# korvan2-cli
install(TARGETS korvan2-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${staged}/korvan2-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
# The completion scripts are what the built program says of its own commands, so that they cannot
# drift from --help.
set(completions)
foreach(shell bash zsh fish)
    add_custom_command(OUTPUT ${staged}/completion.${shell}
        COMMAND sh -c "\"$1\" --completion ${shell} > \"$2\"" sh $<TARGET_FILE:korvan2-cli>
                ${staged}/completion.${shell}
        DEPENDS korvan2-cli VERBATIM)
    list(APPEND completions ${staged}/completion.${shell})
endforeach()
add_custom_target(korvan_completions ALL DEPENDS ${completions})
install(FILES ${staged}/completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME korvan2-cli COMPONENT cli)
install(FILES ${staged}/completion.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        RENAME _korvan2-cli COMPONENT cli)
install(FILES ${staged}/completion.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        RENAME korvan2-cli.fish COMPONENT cli)

# korvan2
if(TARGET korvan2)
    install(TARGETS korvan2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
endif()
install(FILES ${staged}/korvan2.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${data}/${KORVAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
install(FILES ${data}/${KORVAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT desktop)
install(FILES ${data}/${KORVAN_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KORVAN_APP_ID}.xml COMPONENT desktop)
install(FILES ${data}/icons/${KORVAN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
foreach(size 16 32 48 64 128 256)
    install(FILES ${data}/icons/hicolor/${size}x${size}/${KORVAN_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
endforeach()

# Each package carries its own copyright and changelog.
foreach(component_package cli:korvan2-cli desktop:korvan2)
    string(REPLACE ":" ";" pair ${component_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${data}/debian/copyright ${staged}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# A desktop learns of the new MIME type, menu entry and icons only from its caches. An install into
# a live prefix refreshes them; an install into a DESTDIR (a package being staged, CPack included)
# leaves them to the package manager, whose triggers run the same tools on the target system.
install(CODE [[
    set(korvan_live_prefix TRUE)
    if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
        set(korvan_live_prefix FALSE)
    elseif(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
        set(korvan_live_prefix FALSE)
    endif()
    if(korvan_live_prefix)
        set(share "${CMAKE_INSTALL_PREFIX}/share")
        foreach(refresh "update-mime-database|${share}/mime"
                        "update-desktop-database|-q|${share}/applications"
                        "gtk-update-icon-cache|-q|-t|-f|${share}/icons/hicolor")
            string(REPLACE "|" ";" refresh "${refresh}")
            list(POP_FRONT refresh tool)
            find_program(korvan_tool_${tool} ${tool})
            if(korvan_tool_${tool})
                execute_process(COMMAND ${korvan_tool_${tool}} ${refresh} RESULT_VARIABLE failed)
                if(failed)
                    message(WARNING "${tool} failed (${failed}); run it by hand: ${tool} ${refresh}")
                endif()
            else()
                message(STATUS "${tool} is not installed; the desktop sees the change after the next refresh")
            endif()
        endforeach()
    endif()
]] COMPONENT desktop)

set(CPACK_PACKAGE_NAME korvan2)
set(CPACK_PACKAGE_VENDOR "Dulok")
set(CPACK_PACKAGE_CONTACT "Dulok <korvan2@dulok.cz>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvan2)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli desktop)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME korvan2-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION [[MP3 ID3v1 tag editor, renamer and disk catalog for scripts
korvan2-cli edits ID3v1 tags of MP3 files, shows MPEG audio properties,
renames files from tags and fills tags from names, replaces text in names
and tags, writes playlists, compares files, finds duplicates, searches a
folder tree and keeps a catalog of the MP3 files on many disks, from the
command line. It prints JSON Lines for other tools and needs no graphical
libraries.]])

# The desktop program depends on the command-line one instead of carrying a second copy: one
# package owns korvan2-cli, and a user of the window gets the scripting tool and its man page too.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME korvan2)
set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Czech texts of Qt's own dialogs come from the translations package.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION [[MP3 ID3v1 tag editor, renamer and disk catalog (Czech interface)
Korvan 2.0 edits ID3v1 tags of one MP3 file or many at once, shows MPEG
audio properties, renames files from tags and fills tags from names,
replaces text in names and tags with a preview, writes playlists, compares
files and finds duplicates, searches a folder tree by properties and tags,
and keeps a catalog of the MP3 files on many disks.
.
The user interface is in Czech. The command-line program korvan2-cli comes
with it.]])
include(CPack)
