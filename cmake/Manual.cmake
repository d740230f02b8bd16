# velquin_install_manual(NAME): docs/man/NAME.1, gzipped as Debian wants manual pages (best
# compression, no name or time stamp in the header, so the package is reproducible),
# installed into the tools component.
# Manual pages are Linux's: on Windows, nothing.
function(velquin_install_manual name)
  if(WIN32)
    return()
  endif()
  set(page ${PROJECT_SOURCE_DIR}/docs/man/${name}.1)
  set(gzipped ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${page} > ${gzipped}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${name}-manual ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()
