# The Python package (python/velquin: pure Python over the C API) goes into the prefix's
# Python site folder, with a note of where the shared library lies relative to it, so the
# installed package finds the library of its own installation.
option(VELQUIN_INSTALL_PYTHON "Install the velquin Python package" ON)
if(NOT VELQUIN_INSTALL_PYTHON)
  return()
endif()

# Debian's python3 reads /usr/lib/python3/dist-packages and, for other prefixes,
# <prefix>/lib/python3.X/dist-packages.
if(NOT DEFINED VELQUIN_PYTHON_DIR)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR NOT Python3_FOUND)
    set(dir lib/python3/dist-packages)
  else()
    set(dir lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/dist-packages)
  endif()
  set(VELQUIN_PYTHON_DIR ${dir} CACHE STRING "Python site folder, relative to the prefix")
endif()

file(RELATIVE_PATH VELQUIN_PY_TO_LIB "/prefix/${VELQUIN_PYTHON_DIR}/velquin"
  "/prefix/${CMAKE_INSTALL_LIBDIR}/libvelquin.so.${PROJECT_VERSION_MAJOR}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py
  "# Written by cmake --install: the shared library, relative to this folder.\n"
  "LIBRARY = \"${VELQUIN_PY_TO_LIB}\"\n")
install(DIRECTORY python/velquin DESTINATION ${VELQUIN_PYTHON_DIR}
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_installed.py
  DESTINATION ${VELQUIN_PYTHON_DIR}/velquin)
