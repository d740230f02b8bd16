include(CMakePackageConfigHelpers)

# Install components, one per Debian package (cmake/Package.cmake): runtime (the shared
# library), dev (what building against it needs), tools (velquin-cli, velquin-sim, their
# manual pages) and python (the Python package). A plain `cmake --install` installs them all.
install(TARGETS velquin EXPORT VelquinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY include/velquin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
if(WIN32)
  # Windows finds a DLL's DLLs beside the program: OpenSSL's go with velquin.dll into bin/.
  get_filename_component(openssl_bin ${OPENSSL_SSL_LIBRARY} DIRECTORY)
  file(GLOB openssl_dlls ${openssl_bin}/../bin/libcrypto-*.dll ${openssl_bin}/../bin/libssl-*.dll)
  install(FILES ${openssl_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  # The export list, for making an import library with Microsoft's lib.exe.
  install(FILES ${PROJECT_BINARY_DIR}/velquin.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
install(EXPORT VelquinTargets NAMESPACE Velquin:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin
  COMPONENT dev)

configure_package_config_file(cmake/VelquinConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VelquinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin COMPONENT dev)

# The pkg-config file names the prefix installed to, known only at install time
# (cmake --install --prefix, the Debian package's /usr), so it is written then. pkg-config
# prints the paths as they are (-I/usr/include is left out as a system folder); a tree moved
# after installing is found with pkg-config --define-prefix. The Windows package is a zip
# unpacked anywhere: its file names the prefix relative to itself.
if(WIN32)
  set(pc_prefix "\\\${pcfiledir}/../..")
else()
  set(pc_prefix "\${CMAKE_INSTALL_PREFIX}")
endif()
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VELQUIN_PC_PREFIX \"${pc_prefix}\")
  set(pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/velquin.pc\")
  message(STATUS \"Installing: \${pc}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/velquin.pc.in\" \"\${pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")
" COMPONENT dev)
