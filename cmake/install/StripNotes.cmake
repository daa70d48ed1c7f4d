# Run by an install after the programs: a stripped install removes the
# compilers' version notes (.comment) from them too, as dh_strip does. Given
# ZONEFOLD_PROGRAMS (relative to the prefix) and ZONEFOLD_OBJCOPY.
cmake_policy(VERSION 3.25)
if(NOT CMAKE_INSTALL_DO_STRIP)
    return()
endif()
foreach(program IN LISTS ZONEFOLD_PROGRAMS)
    execute_process(COMMAND "${ZONEFOLD_OBJCOPY}" --remove-section=.comment
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objcopy could not remove the notes of ${program}: ${result}")
    endif()
endforeach()
