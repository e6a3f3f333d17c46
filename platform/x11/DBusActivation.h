#pragma once

#include <platform/Workspace.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// The well-known bus name of the application a desktop entry describes, when the entry
// declares DBusActivatable=true and its file id is a valid bus name.
std::optional<std::string> dbusActivationName(const std::string& desktopEntryPath);
// Parses the contents of an entry; the file id is the file name without ".desktop".
std::optional<std::string> dbusActivationName(std::string_view fileId, std::string_view contents);
// "/org/example/App" for "org.example.App".
std::string applicationObjectPath(std::string_view busName);
// Calls org.freedesktop.Application.Activate on the session bus. The handler runs on
// the thread of the Qt event loop.
void activateThroughDBus(const std::string& busName, Workspace::OpenHandler handler);

}  // namespace platform::x11
