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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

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
