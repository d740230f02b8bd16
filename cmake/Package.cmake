# Debian packages, one per install component (cmake/Install.cmake), split as Debian ships a
# library:
#   libvelquin1       the shared library                       (component runtime)
#   libvelquin-dev    headers, the CMake and pkg-config files   (dev)
#   velquin-tools     velquin-cli, velquin-sim, manual pages     (tools)
#   python3-velquin   the Python package                        (python)
#   cmake --build build --target package   ->  build/<package>_<version>_<arch>.deb
# The Debian files (copyright, changelog, trigger) are in packaging/debian/. scripts/test
# builds the packages as a packager configures (-DCMAKE_INSTALL_PREFIX=/usr: the library in
# the multiarch folder) and runs lintian on them.
set(deb_dir ${PROJECT_SOURCE_DIR}/packaging/debian)

# The maintainer is the one of the changelog's latest entry, so the two never differ. The
# address is a placeholder under the reserved .example domain (RFC 2606) until the project
# has a mailbox for packaging; the changelog is where to set it.
file(STRINGS ${deb_dir}/changelog deb_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" deb_maintainer "${deb_trailer}")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velquin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velquin")
set(CPACK_PACKAGE_CONTACT "${deb_maintainer}")
# Without debug information or symbol tables, whatever the build type: a package is for
# installing, and a debugging session rebuilds with -g.
set(CPACK_STRIP_FILES ON)
# Installed under /usr whatever prefix the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends of the programs and the library from dpkg-shlibdeps. The tools' libvelquin.so.1 is
# found in the build tree; their dependency on it is the component's (below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# Each package depends on the library package of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
foreach(component dev tools python)
  string(TOUPPER ${component} upper)
  set(CPACK_COMPONENT_${upper}_DEPENDS runtime)
endforeach()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libvelquin1")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "payment terminal client library
libvelquin lets a point-of-sale application run payment, device-management,
batch and report transactions with a payment terminal over a serial port,
TCP, TLS, HTTP or HTTPS. A journal recovers a payment whose reply was lost;
a daily diagnostic log keeps card data masked.")
# A shlibs file for packages built against this one; ldconfig runs by its trigger (CPack's
# ldconfig calls in postinst and postrm are taken out again by DebLdconfigTrigger.cmake).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
configure_file(${deb_dir}/libvelquin1.triggers ${PROJECT_BINARY_DIR}/debian/runtime/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/runtime/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebLdconfigTrigger.cmake)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "libvelquin-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEV_DESCRIPTION "payment terminal client library - development files
Headers of the C++20 and C APIs of libvelquin, its CMake package
(Velquin::velquin) and its pkg-config file (velquin).
libvelquin lets a point-of-sale application drive a payment terminal.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "velquin-tools")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "payment terminal client and simulator
velquin-cli runs one payment, device-management, batch or report
transaction with a payment terminal from the shell and recovers a payment
whose reply was lost. velquin-sim simulates a terminal, to test a
point-of-sale application without one.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME "python3-velquin")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION "python")
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE "all")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "payment terminal client library - Python 3
The velquin module drives a payment terminal from Python through
libvelquin: payments, device management, batches and reports.")

# Every package carries the copyright file and the changelog (gzipped as Debian wants it).
# Only the packages install these (EXCLUDE_FROM_ALL: a plain cmake --install leaves them out).
set(deb_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${deb_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
  COMMAND gzip -9nc ${deb_dir}/changelog > ${deb_changelog}
  DEPENDS ${deb_dir}/changelog VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${deb_changelog})
foreach(component runtime dev tools python)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${deb_dir}/copyright ${deb_changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
