#pragma once

#include <platform/DesktopEntryIndex.h>
#include <platform/WindowAccess.h>
#include <platform/Workspace.h>

#include <memory>

namespace platform {

// The workspace of the X11 session in $DISPLAY, for the main thread; none when no display
// can be reached. Applications are named through the desktop entries of the index (by
// default, those of the XDG data folders, read now). X11 has no per-application hide: no
// application is ever hidden. The list of applications follows the window manager's
// events through the Qt event loop; without a Qt application object it is brought up to
// date whenever it is asked for, and no observer is ever called.
std::unique_ptr<Workspace> makeX11Workspace();
std::unique_ptr<Workspace> makeX11Workspace(DesktopEntryIndex entries);
// Window access on a connection of its own, so it can run on a worker thread.
std::unique_ptr<WindowAccess> makeX11WindowAccess();

}  // namespace platform
