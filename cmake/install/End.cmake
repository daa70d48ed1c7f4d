# Run by an install after everything else (see cmake/UserInstall.cmake). For a
# live install: refreshes the desktop and icon caches of the prefix where the
# tools are there, and writes the install's record and its uninstaller.
cmake_policy(VERSION 3.25)
if(NOT ZONEFOLD_LIVE_INSTALL)
    return()
endif()
set(prefix "${CMAKE_INSTALL_PREFIX}")
list(GET ZONEFOLD_CACHES 0 mime_cache)
list(GET ZONEFOLD_CACHES 1 icon_cache)
get_filename_component(applications "${mime_cache}" DIRECTORY)
get_filename_component(hicolor "${icon_cache}" DIRECTORY)

# Quietly: a missing tool or a failed refresh leaves a working install (the
# desktop reads the folders themselves where a cache is missing or stale).
find_program(ZONEFOLD_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(ZONEFOLD_UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND "${ZONEFOLD_UPDATE_DESKTOP_DATABASE}" -q "${applications}"
        OUTPUT_QUIET ERROR_QUIET)
endif()
# An icon cache only where the theme folder has one already or is a theme of
# its own (index.theme), as xdg-icon-resource does.
find_program(ZONEFOLD_GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
if(ZONEFOLD_GTK_UPDATE_ICON_CACHE AND (EXISTS "${icon_cache}" OR EXISTS "${hicolor}/index.theme"))
    execute_process(COMMAND "${ZONEFOLD_GTK_UPDATE_ICON_CACHE}" -q -t -f "${hicolor}"
        OUTPUT_QUIET ERROR_QUIET)
endif()

set(uninstaller "${prefix}/${ZONEFOLD_BINDIR}/zonefold-uninstall")
set(files ${CMAKE_INSTALL_MANIFEST_FILES})
foreach(old IN LISTS ZONEFOLD_OLD_FILES)
    if(EXISTS "${old}" OR IS_SYMLINK "${old}")
        list(APPEND files "${old}")
    endif()
endforeach()
list(APPEND files "${ZONEFOLD_MANIFEST}" "${uninstaller}")
list(REMOVE_DUPLICATES files)

set(record "# What the install of Zonefold into ${prefix} wrote; read by ${uninstaller}.\n")
foreach(file IN LISTS files)
    string(APPEND record "file ${file}\n")
endforeach()
foreach(folder IN LISTS ZONEFOLD_MADE_FOLDERS)
    string(APPEND record "folder ${folder}\n")
endforeach()
foreach(cache IN LISTS ZONEFOLD_CACHES)
    if(cache IN_LIST ZONEFOLD_MADE_CACHES)
        if(EXISTS "${cache}")
            string(APPEND record "made-cache ${cache}\n")
        endif()
    elseif(EXISTS "${cache}")
        string(APPEND record "cache ${cache}\n")
    endif()
endforeach()

message(STATUS "Installing: ${ZONEFOLD_MANIFEST}")
file(WRITE "${ZONEFOLD_MANIFEST}" "${record}")
file(CHMOD "${ZONEFOLD_MANIFEST}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The record's name, quoted for the shell.
string(REPLACE "'" "'\\''" quoted "${ZONEFOLD_MANIFEST}")
set(ZONEFOLD_MANIFEST_QUOTED "'${quoted}'")
file(READ "${ZONEFOLD_UNINSTALL_TEMPLATE}" script)
string(CONFIGURE "${script}" script @ONLY)
message(STATUS "Installing: ${uninstaller}")
file(WRITE "${uninstaller}" "${script}")
file(CHMOD "${uninstaller}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ZONEFOLD_MANIFEST}" "${uninstaller}")
