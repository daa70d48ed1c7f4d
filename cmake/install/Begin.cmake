# Run by an install before it writes anything (see cmake/UserInstall.cmake).
# Given ZONEFOLD_INSTALL_FOLDERS (relative to the prefix) and ZONEFOLD_DATADIR;
# sets ZONEFOLD_LIVE_INSTALL and, for a live install, what End.cmake needs.
cmake_policy(VERSION 3.25)
set(ZONEFOLD_LIVE_INSTALL FALSE)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(ZONEFOLD_LIVE_INSTALL TRUE)

set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix MATCHES "[\n\r;]")
    message(FATAL_ERROR "Zonefold cannot be installed into a prefix with a line break or ';' in its name: ${prefix}")
endif()
set(ZONEFOLD_MANIFEST "${prefix}/${ZONEFOLD_DATADIR}/zonefold/install-manifest.txt")
set(ZONEFOLD_CACHES
    "${prefix}/${ZONEFOLD_DATADIR}/applications/mimeinfo.cache"
    "${prefix}/${ZONEFOLD_DATADIR}/icons/hicolor/icon-theme.cache")

# What an earlier install into this prefix made stays the install's to remove.
set(ZONEFOLD_OLD_FILES "")
set(ZONEFOLD_MADE_FOLDERS "")
set(ZONEFOLD_MADE_CACHES "")
if(EXISTS "${ZONEFOLD_MANIFEST}")
    file(STRINGS "${ZONEFOLD_MANIFEST}" old_lines ENCODING UTF-8)
    foreach(line IN LISTS old_lines)
        if(line MATCHES "^file (.+)$")
            list(APPEND ZONEFOLD_OLD_FILES "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^folder (.+)$")
            list(APPEND ZONEFOLD_MADE_FOLDERS "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^made-cache (.+)$")
            list(APPEND ZONEFOLD_MADE_CACHES "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()

# Each folder that is not there yet, and its missing parents up to the first
# that is (the prefix itself, or above it).
foreach(relative IN LISTS ZONEFOLD_INSTALL_FOLDERS)
    set(folder "${prefix}/${relative}")
    while(NOT IS_DIRECTORY "${folder}")
        list(APPEND ZONEFOLD_MADE_FOLDERS "${folder}")
        get_filename_component(parent "${folder}" DIRECTORY)
        if(parent STREQUAL folder)
            break()
        endif()
        set(folder "${parent}")
    endwhile()
endforeach()
list(REMOVE_DUPLICATES ZONEFOLD_MADE_FOLDERS)

foreach(cache IN LISTS ZONEFOLD_CACHES)
    if(NOT EXISTS "${cache}")
        list(APPEND ZONEFOLD_MADE_CACHES "${cache}")
    endif()
endforeach()
list(REMOVE_DUPLICATES ZONEFOLD_MADE_CACHES)
