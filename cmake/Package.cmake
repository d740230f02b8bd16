# Debian package of everything `cmake --install` puts in place: the shared library, the
# headers, the CMake package and the pkg-config file, velquin-cli and velquin-sim.
#   cmake --build build --target package      ->  build/velquin_<version>_<arch>.deb
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velquin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velquin")
set(CPACK_PACKAGE_CONTACT "Velquin developers <velquin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Library and tools that drive a payment terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "libvelquin lets a point-of-sale application run payment, device-management, batch and \
report transactions with a payment terminal over a serial port, TCP, TLS, HTTP or HTTPS. \
Also velquin-cli (one transaction from the shell) and velquin-sim (a terminal simulator).")
# Without debug information or symbol tables, whatever the build type: a package is for
# installing, and a debugging session rebuilds with -g.
set(CPACK_STRIP_FILES ON)
# Installed under /usr whatever prefix the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the shared library and the tools load at run time (Debian 12 names).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libssl3, libpugixml1v5, libgd3")
# A shlibs file for packages built against this one, and ldconfig after (de)installation.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
