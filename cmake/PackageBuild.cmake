# Run by cpack before it installs the project into the package: builds the
# program, which brings its decoder and its documents, and nothing else.
execute_process(
    COMMAND "${CPACK_ZONEFOLD_CMAKE}" --build "${CPACK_ZONEFOLD_BUILD_FOLDER}"
        --target zonefold --parallel ${CPACK_ZONEFOLD_JOBS}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the program for the package failed: ${result}")
endif()
