# The executable in its runnable bundle, build/Pellix.app: Info.json, bin/Pellix, share/.
set(PELLIX_BUILD_NUMBER "1" CACHE STRING "The bundle's build number (CFBundleVersion)")
set(PELLIX_BUNDLE "${PROJECT_BINARY_DIR}/Pellix.app")

add_executable(Pellix src/main.cpp)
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

# Where the updater replaces it: ~/Applications/Pellix.app, with a desktop entry and an icon
# in the user's data folder so that the desktop's application menu lists it.
set(PELLIX_INSTALL_HOME "$ENV{HOME}" CACHE PATH "Home folder the bundle and its desktop entry go to")
set(PELLIX_INSTALLED_BUNDLE "${PELLIX_INSTALL_HOME}/Applications/Pellix.app")
# Quoted as the Desktop Entry rules say: inside the quotes \ " ` $ take a backslash, then
# every backslash of the value is doubled, and a literal % is written %%.
set(_pellix_exec "${PELLIX_INSTALLED_BUNDLE}/bin/Pellix")
string(REPLACE "\\" "\\\\" _pellix_exec "${_pellix_exec}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" _pellix_exec "${_pellix_exec}")
endforeach()
string(REPLACE "\\" "\\\\" _pellix_exec "${_pellix_exec}")
string(REPLACE "%" "%%" _pellix_exec "${_pellix_exec}")
set(PELLIX_DESKTOP_EXEC "\"${_pellix_exec}\"")
configure_file(resources/com.corvane.zintor.desktop.in "${PROJECT_BINARY_DIR}/com.corvane.zintor.desktop" @ONLY)

install(FILES "${PELLIX_BUNDLE}/Info.json" DESTINATION "${PELLIX_INSTALLED_BUNDLE}")
install(TARGETS Pellix pellix-key-guard RUNTIME DESTINATION "${PELLIX_INSTALLED_BUNDLE}/bin")
install(DIRECTORY "${PELLIX_BUNDLE}/share/" DESTINATION "${PELLIX_INSTALLED_BUNDLE}/share")
install(FILES "${PROJECT_BINARY_DIR}/com.corvane.zintor.desktop"
  DESTINATION "${PELLIX_INSTALL_HOME}/.local/share/applications")
install(FILES resources/AppIcon-512.png DESTINATION "${PELLIX_INSTALL_HOME}/.local/share/icons/hicolor/512x512/apps"
  RENAME com.corvane.zintor.png)
