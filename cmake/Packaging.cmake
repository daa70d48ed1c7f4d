# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME zonefold)
set(CPACK_PACKAGE_VENDOR "The Zonefold developers")
set(CPACK_PACKAGE_CONTACT "The Zonefold developers <zonefold@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for HTML client-side image maps")
set(CPACK_PACKAGE_DESCRIPTION
    "Zonefold writes HTML client-side image maps. Open a picture, name the map,\n\
mark rectangles, circles and polygons on it with the mouse, give each a link\n\
and an optional frame target, and copy the finished map markup into a web\n\
page. It opens BMP, JPEG, PNG, GIF, ICO, TIFF, WMF and EMF pictures. The\n\
interface is Japanese.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# Installed with DESTDIR into the package's tree, so that the install sees the
# prefix the files will have (/usr: the desktop entry names /usr/bin/zonefold)
# and knows it is staged (no caches refreshed, no uninstaller).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Packaging builds what it ships and nothing more: an install does not build
# everything first (the tests, the benchmark), and cpack builds the program, which
# brings its decoder and documents. With SOURCE_DATE_EPOCH set, the files in the
# package carry that time.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
cmake_host_system_information(RESULT CPACK_ZONEFOLD_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
set(CPACK_ZONEFOLD_CMAKE "${CMAKE_COMMAND}")
set(CPACK_ZONEFOLD_BUILD_FOLDER "${PROJECT_BINARY_DIR}")
set(CPACK_INSTALL_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/PackageBuild.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linker finds them (shlibdeps adds the linked
# libraries, Qt's SVG module among them): the TIFF (and other) picture
# plug-ins, the Japanese window font and Qt's own Japanese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, fonts-ipafont-gothic, qt6-translations-l10n")

include(CPack)
