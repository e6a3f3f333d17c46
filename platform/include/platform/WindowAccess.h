#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

using WindowId = std::uint32_t;

// What a window is for, as far as restoring it matters.
enum class WindowRole {
    application,  // any window the user may want back
    desktop,  // the desktop background
    dock,  // panels and docks
};

// Background windows are never what a user means to bring back; an unreadable role is
// given the benefit of the doubt.
inline bool isBackgroundRole(const std::optional<WindowRole>& role)
{
    return role && (*role == WindowRole::desktop || *role == WindowRole::dock);
}

// Read and change the windows of one application. Every call may block on the desktop, so
// callers run it off the main thread; an implementation is used from one thread at a time.
// "none" answers mean the value could not be read.
class WindowAccess {
public:
    virtual ~WindowAccess() = default;

    // The application's windows, topmost first; none when the list cannot be read.
    virtual std::optional<std::vector<WindowId>> windows(pid_t pid) = 0;
    virtual std::optional<WindowId> focusedWindow(pid_t pid) = 0;
    virtual std::optional<WindowId> mainWindow(pid_t pid) = 0;
    virtual std::optional<WindowRole> role(WindowId window) = 0;
    virtual std::optional<bool> isMinimized(WindowId window) = 0;
    // False when the desktop refused.
    virtual bool unminimize(WindowId window) = 0;
    virtual void raise(WindowId window) = 0;
};

}  // namespace platform
