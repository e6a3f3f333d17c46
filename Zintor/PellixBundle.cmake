# The executable in its runnable bundle, build/Pellix.app: Info.json, bin/Pellix, share/.
set(PELLIX_BUILD_NUMBER "1" CACHE STRING "The bundle's build number (CFBundleVersion)")
set(PELLIX_BUNDLE "${PROJECT_BINARY_DIR}/Pellix.app")

add_executable(Pellix src/app/main.cpp src/app/ToolkitGuards.cpp src/app/ToolkitGuards.h)
target_link_libraries(Pellix PRIVATE Zintor OrvelAppUpdater Qt6::Widgets)
set_target_properties(Pellix PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
# The key guard runs from beside the executable.
set_target_properties(pellix-key-guard PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
add_dependencies(Pellix pellix-key-guard)

# The catalogues of the application's texts, compiled into share/translations. The keys are
# Simplified Chinese, so that language needs none; the bundle declares the keys' language,
# then each catalogue's, with English first, the one a user of any other language gets.
set(PELLIX_CATALOGUES en zh_Hant)
# Where the texts that reach localized() are written and marked, as lupdate is given them.
set(PELLIX_TEXT_FOLDERS core/src Zintor/src OrvelAppAppearance/src configuration/src)
set(PELLIX_CATALOGUE_SOURCES "")
set(PELLIX_CATALOGUE_FILES "")
set(_pellix_localizations "")
foreach(language IN LISTS PELLIX_CATALOGUES)
  list(APPEND PELLIX_CATALOGUE_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/translations/Pellix_${language}.ts")
  list(APPEND PELLIX_CATALOGUE_FILES "${PELLIX_BUNDLE}/share/translations/Pellix_${language}.qm")
  string(REPLACE "_" "-" _pellix_code "${language}")
  list(APPEND _pellix_localizations "\"${_pellix_code}\"")
endforeach()
list(INSERT _pellix_localizations 1 "\"zh-Hans\"")
list(JOIN _pellix_localizations ", " PELLIX_LOCALIZATIONS)
find_program(PELLIX_LRELEASE lrelease HINTS /usr/lib/qt6/bin REQUIRED)
foreach(source file IN ZIP_LISTS PELLIX_CATALOGUE_SOURCES PELLIX_CATALOGUE_FILES)
  add_custom_command(OUTPUT "${file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PELLIX_BUNDLE}/share/translations"
    COMMAND ${PELLIX_LRELEASE} -silent "${source}" -qm "${file}"
    DEPENDS "${source}")
endforeach()
add_custom_target(pellix_catalogues ALL DEPENDS ${PELLIX_CATALOGUE_FILES})
add_dependencies(Pellix pellix_catalogues)

configure_file(resources/Info.json.in "${PELLIX_BUNDLE}/Info.json" @ONLY)
configure_file(resources/AppIcon.png "${PELLIX_BUNDLE}/share/icons/AppIcon.png" COPYONLY)

# Where the updater replaces it: Applications/Pellix.app below the installing user's home, with
# a desktop entry and an icon in the user's data folder so that the desktop's application menu
# lists it. The home is the one of whoever installs, read at install time (see the top level);
# `cmake --install build --prefix DIR` and DESTDIR stage elsewhere.
set(PELLIX_INSTALLED_BUNDLE "Applications/Pellix.app")

install(FILES "${PELLIX_BUNDLE}/Info.json" DESTINATION "${PELLIX_INSTALLED_BUNDLE}")
install(TARGETS Pellix pellix-key-guard RUNTIME DESTINATION "${PELLIX_INSTALLED_BUNDLE}/bin")
install(DIRECTORY "${PELLIX_BUNDLE}/share/" DESTINATION "${PELLIX_INSTALLED_BUNDLE}/share")
# The entry names the executable by the path it runs from, known only once the prefix is.
install(CODE "
  set(PELLIX_DESKTOP_ENTRY_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/resources/com.corvane.zintor.desktop.in\")
  set(PELLIX_INSTALLED_BUNDLE \"${PELLIX_INSTALLED_BUNDLE}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/InstallDesktopEntry.cmake\")
")
install(FILES resources/AppIcon-512.png DESTINATION ".local/share/icons/hicolor/512x512/apps"
  RENAME com.corvane.zintor.png)
