# The Python package (python/velquin: pure Python over the C API) goes into the prefix's
# Python site folder, with a note of where the shared library lies relative to it, so the
# installed package finds the library of its own installation.
option(VELQUIN_INSTALL_PYTHON "Install the velquin Python package" ON)
if(NOT VELQUIN_INSTALL_PYTHON)
  return()
endif()

# Debian's python3 reads /usr/lib/python3/dist-packages for packages under /usr, and
# <prefix>/lib/python3.X/dist-packages for /usr/local. The prefix is known only at install
# time (cmake --install --prefix, the Debian package's /usr), so the folder is chosen then,
# unless VELQUIN_PYTHON_DIR (relative to the prefix) names one.
set(VELQUIN_PYTHON_DIR "" CACHE STRING "Python site folder relative to the prefix; empty: chosen at install")
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  set(VELQUIN_PYTHON_VERSIONED lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages)
else()
  set(VELQUIN_PYTHON_VERSIONED lib/python3/dist-packages)
endif()

install(CODE "
  set(pydir \"${VELQUIN_PYTHON_DIR}\")
  get_filename_component(last \"\${CMAKE_INSTALL_PREFIX}\" NAME)
  if(NOT pydir AND last STREQUAL \"usr\")
    set(pydir lib/python3/dist-packages)
  elseif(NOT pydir)
    set(pydir ${VELQUIN_PYTHON_VERSIONED})
  endif()
  # file(INSTALL) puts DESTDIR in front by itself; file(WRITE) does not.
  file(INSTALL \"${CMAKE_CURRENT_SOURCE_DIR}/python/velquin\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${pydir}\"
    FILES_MATCHING PATTERN \"*.py\" PATTERN \"__pycache__\" EXCLUDE)
  set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${pydir}\")
  file(RELATIVE_PATH library \"/prefix/\${pydir}/velquin\"
    \"/prefix/${CMAKE_INSTALL_LIBDIR}/libvelquin.so.${PROJECT_VERSION_MAJOR}\")
  message(STATUS \"Installing: \${target}/velquin/_installed.py\")
  file(WRITE \"\${target}/velquin/_installed.py\"
    \"# Written by cmake --install: the shared library, relative to this folder.\\nLIBRARY = \\\"\${library}\\\"\\n\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}/velquin/_installed.py\")
" COMPONENT python)
