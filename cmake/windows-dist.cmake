# build/windows/dist/: the two programs with every DLL, Qt plugin and translation they
# load, so that the folder runs as it is on a Windows machine with nothing installed.
# Qt stays in DLLs of its own (as its licence prefers), found beside the programs.
set(dist ${CMAKE_BINARY_DIR}/dist)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_runtime ${libgcc} DIRECTORY)
set(prefix ${KORVALEN_MINGW_PREFIX})
set(dist_dlls
  ${prefix}/bin/Qt6Core.dll ${prefix}/bin/Qt6Gui.dll ${prefix}/bin/Qt6Widgets.dll
  ${prefix}/bin/libcurl.dll ${prefix}/bin/libxml2-2.dll
  ${gcc_runtime}/libstdc++-6.dll ${gcc_runtime}/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
file(WRITE ${CMAKE_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}/platforms ${dist}/styles ${dist}/translations
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:korvalen> $<TARGET_FILE:korvalen-feed>
          ${dist_dlls} ${CMAKE_BINARY_DIR}/qt.conf ${dist}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${prefix}/plugins/platforms/qwindows.dll ${dist}/platforms/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${prefix}/plugins/styles/qwindowsvistastyle.dll ${dist}/styles/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/qt6/translations/qtbase_ru.qm ${dist}/translations/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/LICENSE ${dist}/LICENSE.txt
  DEPENDS korvalen korvalen-feed
  COMMENT "Filling ${dist}"
  VERBATIM)
