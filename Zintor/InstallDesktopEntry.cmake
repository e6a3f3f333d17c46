# Run at install time: writes the desktop entry whose Exec line starts the installed bundle.
# Quoted as the Desktop Entry rules say: inside the quotes \ " ` $ take a backslash, then every
# backslash of the value is doubled, and a literal % is written %%.
set(_pellix_exec "${CMAKE_INSTALL_PREFIX}/${PELLIX_INSTALLED_BUNDLE}/bin/Pellix")
string(REPLACE "\\" "\\\\" _pellix_exec "${_pellix_exec}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" _pellix_exec "${_pellix_exec}")
endforeach()
string(REPLACE "\\" "\\\\" _pellix_exec "${_pellix_exec}")
string(REPLACE "%" "%%" _pellix_exec "${_pellix_exec}")
set(PELLIX_DESKTOP_EXEC "\"${_pellix_exec}\"")

set(_pellix_entry_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/.local/share/applications")
message(STATUS "Installing: ${_pellix_entry_folder}/com.corvane.zintor.desktop")
configure_file("${PELLIX_DESKTOP_ENTRY_TEMPLATE}" "${_pellix_entry_folder}/com.corvane.zintor.desktop" @ONLY)
