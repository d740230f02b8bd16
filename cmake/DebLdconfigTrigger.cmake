# Run by CPack after it built the Debian packages (CPACK_POST_BUILD_SCRIPTS). CPack writes
# postinst and postrm scripts that call ldconfig into any package with a library under
# /usr/lib; Debian runs ldconfig by the trigger instead (the package's triggers file). Each
# package with that trigger is rebuilt without those scripts.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-trigger)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(triggers "")
  if(EXISTS ${tree}/DEBIAN/triggers)
    file(READ ${tree}/DEBIAN/triggers triggers)
  endif()
  if(triggers MATCHES "activate-noawait ldconfig")
    foreach(script postinst postrm)
      set(path ${tree}/DEBIAN/${script})
      if(EXISTS ${path})
        file(STRINGS ${path} lines REGEX "[a-z]")
        # Only CPack's own script: a shell line, set -e, the if on $1, ldconfig, fi.
        list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ .*\\]; then|[ \t]*ldconfig|fi)$")
        if(NOT lines STREQUAL "")
          message(FATAL_ERROR "${deb}: ${script} does more than call ldconfig: ${lines}")
        endif()
        file(REMOVE ${path})
      endif()
    endforeach()
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip -b ${tree} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
