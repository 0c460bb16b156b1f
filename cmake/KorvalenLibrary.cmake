# korvalen_library(NAME SOURCES files... [PUBLIC libraries...] [PRIVATE libraries...]):
# one folder's static library. Its headers are named by their path from the top of the
# source tree ("platform/tick_clock.h"), both inside it and by those that link it. A
# library goes under PUBLIC when a header of NAME includes one of its headers, under
# PRIVATE when only NAME's .cpp files do.
function(korvalen_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvalen_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
