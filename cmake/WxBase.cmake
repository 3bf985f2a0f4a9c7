# The wxWidgets base library, with the variables of find_package(wxWidgets): through wx-config
# where the toolkit's development package is installed, otherwise from the base library's runtime
# package (libwxbase3.2-1), the headers package (wx3.2-headers) and the build configuration
# wx/setup.h, which Debian ships only in the GUI toolkit's development package:
# scripts/install-deps.sh takes it from that package's archive into .deps/wx, so that building
# needs none of the GUI stack.
find_package(wxWidgets COMPONENTS base QUIET)
if(NOT wxWidgets_FOUND)
  find_path(STAVEPORT_WX_SETUP_DIR wx/setup.h PATHS ${PROJECT_SOURCE_DIR}/.deps/wx NO_DEFAULT_PATH)
  find_path(STAVEPORT_WX_INCLUDE_DIR wx/version.h PATH_SUFFIXES wx-3.2)
  # The runtime package has only the versioned name of the shared library.
  set(STAVEPORT_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
  set(CMAKE_FIND_LIBRARY_SUFFIXES .so.0)
  find_library(STAVEPORT_WX_BASE_LIBRARY NAMES wx_baseu-3.2)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${STAVEPORT_SUFFIXES})
  if(NOT STAVEPORT_WX_SETUP_DIR OR NOT STAVEPORT_WX_INCLUDE_DIR OR NOT STAVEPORT_WX_BASE_LIBRARY)
    message(FATAL_ERROR "The wxWidgets base library was not found; run scripts/install-deps.sh "
      "(setup: ${STAVEPORT_WX_SETUP_DIR}, headers: ${STAVEPORT_WX_INCLUDE_DIR}, "
      "library: ${STAVEPORT_WX_BASE_LIBRARY})")
  endif()
  find_package(Threads REQUIRED)
  set(wxWidgets_FOUND TRUE)
  set(wxWidgets_INCLUDE_DIRS ${STAVEPORT_WX_SETUP_DIR} ${STAVEPORT_WX_INCLUDE_DIR})
  # What wx-config gives for this build of the library.
  set(wxWidgets_DEFINITIONS _FILE_OFFSET_BITS=64 WXUSINGDLL __WXGTK__ wxUSE_GUI=0)
  set(wxWidgets_LIBRARIES ${STAVEPORT_WX_BASE_LIBRARY} Threads::Threads)
  set(wxWidgets_USE_FILE UsewxWidgets)
  message(STATUS "wxWidgets base library without wx-config: ${STAVEPORT_WX_BASE_LIBRARY}")
endif()
