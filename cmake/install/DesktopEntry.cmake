# Run by an install: writes the desktop entry with Exec and TryExec naming the
# installed program by its absolute path in the prefix installed to, so that it
# starts whether or not that prefix's bin folder is on PATH. A staged install
# (DESTDIR, the Debian package) names the path the files will have once unpacked.
# Given ZONEFOLD_DESKTOP_SOURCE, ZONEFOLD_DESKTOP_FOLDER and ZONEFOLD_BINDIR.
cmake_policy(VERSION 3.25)
set(program "${CMAKE_INSTALL_PREFIX}/${ZONEFOLD_BINDIR}/zonefold")
if(program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "No desktop entry can name a program whose path has a line break or tab: ${program}")
endif()

# TryExec is a plain string value: only the backslash is escaped.
string(REPLACE "\\" "\\\\" try_exec "${program}")
# Exec is a command line: an argument with a reserved character is quoted, and
# inside the quotes ", `, $ and \ are escaped; then, as in any string value, each
# backslash is escaped once more, and % is doubled (it starts a field code).
set(exec "${program}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
    string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")

file(READ "${ZONEFOLD_DESKTOP_SOURCE}" entry)
foreach(key Exec TryExec)
    if(NOT entry MATCHES "\n${key}=zonefold( |\n)")
        message(FATAL_ERROR "${ZONEFOLD_DESKTOP_SOURCE} has no line ${key}=zonefold")
    endif()
endforeach()
string(REPLACE "\nExec=zonefold " "\nExec=${exec} " entry "${entry}")
string(REPLACE "\nTryExec=zonefold\n" "\nTryExec=${try_exec}\n" entry "${entry}")

get_filename_component(name "${ZONEFOLD_DESKTOP_SOURCE}" NAME)
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZONEFOLD_DESKTOP_FOLDER}/${name}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
