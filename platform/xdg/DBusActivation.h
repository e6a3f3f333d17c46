#pragma once

#include <platform/DesktopEntry.h>
#include <platform/Workspace.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// The well-known bus name of the application a desktop entry describes, when the entry
// declares DBusActivatable=true and its file id without ".desktop" is a valid bus name.
std::optional<std::string> dbusActivationName(const DesktopEntry& entry);
// "/org/example/App" for "org.example.App".
std::string applicationObjectPath(std::string_view busName);
// Calls org.freedesktop.Application.Activate on the session bus. The handler runs on
// the thread of the Qt event loop.
void activateThroughDBus(const std::string& busName, Workspace::OpenHandler handler);

}  // namespace platform::x11
