# The executable in its runnable bundle, build/Pellix.app: Info.json, bin/Pellix, share/.
set(PELLIX_BUILD_NUMBER "1" CACHE STRING "The bundle's build number (CFBundleVersion)")
set(PELLIX_BUNDLE "${PROJECT_BINARY_DIR}/Pellix.app")

add_executable(Pellix src/main.cpp src/ToolkitGuards.cpp src/ToolkitGuards.h)
target_link_libraries(Pellix PRIVATE Zintor OrvelAppUpdater Qt6::Widgets)
set_target_properties(Pellix PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
# The key guard runs from beside the executable.
set_target_properties(pellix-key-guard PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
add_dependencies(Pellix pellix-key-guard)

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
