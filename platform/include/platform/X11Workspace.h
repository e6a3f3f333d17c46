#pragma once

#include <platform/WindowAccess.h>
#include <platform/Workspace.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The path of the desktop entry that describes a running process, when one is known.
using DesktopEntryResolver = std::function<std::optional<std::string>(pid_t)>;

// The workspace of the X11 session in $DISPLAY, for the main thread; none when no display
// can be reached. X11 has no per-application hide: no application is ever hidden.
std::unique_ptr<Workspace> makeX11Workspace(DesktopEntryResolver desktopEntryOf = {});
// Window access on a connection of its own, so it can run on a worker thread.
std::unique_ptr<WindowAccess> makeX11WindowAccess();

}  // namespace platform
