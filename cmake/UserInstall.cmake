# An install into a live prefix (no DESTDIR, so not a package being staged:
# `cmake --install build/release --prefix ~/.local`, or /usr/local as root)
# ends with the prefix's desktop and icon caches refreshed and with an
# uninstaller, bin/zonefold-uninstall, that needs no build folder: it reads the
# install's record of the files it wrote, the folders it made and the caches it
# made or refreshed (share/zonefold/install-manifest.txt).

# Every folder an install writes into. The uninstaller removes those of them
# (and their parents) that the install made and that are empty again.
set(ZONEFOLD_ICON_SIZES 16 32 48 64 128 256)
set(zonefold_install_folders
    ${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_LIBEXECDIR}/zonefold
    ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${CMAKE_INSTALL_DATADIR}/zonefold
    ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR})
foreach(size IN LISTS ZONEFOLD_ICON_SIZES)
    list(APPEND zonefold_install_folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The first install rule: notes what is missing before anything is written.
function(zonefold_user_install_begin)
    install(CODE "set(ZONEFOLD_INSTALL_FOLDERS \"${zonefold_install_folders}\")
set(ZONEFOLD_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install/Begin.cmake\")")
endfunction()

# The last one: refreshes the caches, writes the record and the uninstaller.
function(zonefold_user_install_end)
    install(CODE "set(ZONEFOLD_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(ZONEFOLD_UNINSTALL_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/install/zonefold-uninstall.in\")
include(\"${PROJECT_SOURCE_DIR}/cmake/install/End.cmake\")")
endfunction()
