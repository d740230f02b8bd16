include(CMakePackageConfigHelpers)

install(TARGETS velquin EXPORT VelquinTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/velquin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VelquinTargets NAMESPACE Velquin:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin)

configure_package_config_file(cmake/VelquinConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VelquinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VelquinConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velquin)

# The pkg-config file finds the prefix from its own place, so the installed tree can move.
file(RELATIVE_PATH VELQUIN_PC_TO_PREFIX "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
configure_file(cmake/velquin.pc.in ${CMAKE_CURRENT_BINARY_DIR}/velquin.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velquin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
