# The executable in its runnable bundle, build/Pellix.app: Info.json, bin/Pellix, share/.
set(PELLIX_BUILD_NUMBER "1" CACHE STRING "The bundle's build number (CFBundleVersion)")
set(PELLIX_BUNDLE "${PROJECT_BINARY_DIR}/Pellix.app")

add_executable(Pellix src/main.cpp)
target_link_libraries(Pellix PRIVATE Zintor OrvelAppUpdater Qt6::Widgets)
set_target_properties(Pellix PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
# The key guard runs from beside the executable.
set_target_properties(pellix-key-guard PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLIX_BUNDLE}/bin")
add_dependencies(Pellix pellix-key-guard)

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
