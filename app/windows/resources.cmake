# The Windows programs' icon and version resource. The icon is drawn from the same SVG
# picture as on Linux; the version is the project's (one source: debian/changelog), the
# copyright line the licence's own.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KORVALEN_ICO ${CMAKE_CURRENT_BINARY_DIR}/korvalen.ico)
add_custom_command(OUTPUT ${KORVALEN_ICO}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${RSVG_CONVERT}
          ${CMAKE_SOURCE_DIR}/res/icons/korvalen.svg ${KORVALEN_ICO}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${CMAKE_SOURCE_DIR}/res/icons/korvalen.svg
  COMMENT "Drawing korvalen.ico"
  VERBATIM)

file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE KORVALEN_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(APPEND KORVALEN_RC_COPYRIGHT " (MIT License)")

# korvalen_windows_resource(TARGET DESCRIPTION): TARGET.exe gets the icon and a version
# resource that describes it as DESCRIPTION.
function(korvalen_windows_resource target description)
  set(KORVALEN_RC_NAME ${target})
  set(KORVALEN_RC_FILE ${target}.exe)
  set(KORVALEN_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${KORVALEN_ICO})
  target_sources(${target} PRIVATE ${rc})
endfunction()

korvalen_windows_resource(korvalen "Korvalen: feed to on-air city files")
korvalen_windows_resource(korvalen-feed "Korvalen feed tool: a saved feed to city files")
