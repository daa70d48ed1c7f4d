# Release builds of our own code (program, decoder, libraries, tests) are built as
# Debian builds its packages: the hardening flags dpkg-buildflags gives on
# bookworm with hardening=+all, and -fcf-protection. Here rather than in a
# packaging script, so that every Release build is what the package ships. The
# debug (sanitizer) and fuzz builds keep their own flags.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(zonefold_release "$<CONFIG:Release>")
add_compile_options(
    "$<${zonefold_release}:-fstack-protector-strong;-fcf-protection;-Wformat;-Werror=format-security;-Wdate-time>")
# Release builds are optimised, which _FORTIFY_SOURCE needs.
add_compile_definitions("$<${zonefold_release}:_FORTIFY_SOURCE=2>")
# A read-only relocation table, bound at start.
add_link_options(-Wl,-z,relro -Wl,-z,now)

# Reproducible: no build's own folders in what it makes. Paths under the source
# and the build folder are recorded relative to them; the build folder comes
# last, as it may lie inside the source folder and the last match wins.
add_compile_options(
    "$<${zonefold_release}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=;-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
