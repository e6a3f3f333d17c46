/*
 * Answers questions about the windows of a process and acts on single windows by forwarding to an
 * X11 connection that the object alone owns. No window state is kept between calls, so the answers
 * follow the server. Finding the focused or main window takes some choosing among the process's
 * windows; the remaining methods pass straight through.
 */
#include <platform/x11/X11Workspace.h>

#include "X11Desktop.h"

namespace platform {
namespace {

using x11::X11Desktop;

class X11WindowAccess final : public WindowAccess {
public:
    explicit X11WindowAccess(std::unique_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}

    std::optional<std::vector<WindowId>> windows(pid_t pid) override { return desktop_->windowsOf(pid); }

    // The window that has the focus, else the one the user last worked in.
    std::optional<WindowId> focusedWindow(pid_t pid) override
    {
        // The active window counts just when this process owns it; otherwise the search below runs
        // over the process's own windows.
        if (auto active = desktop_->activeWindow(); active && desktop_->owners({*active}).front() == pid)
            return *active;
        auto windows = desktop_->windowsOf(pid);
        if (!windows)
            return std::nullopt;
        std::optional<WindowId> latest;
        std::uint32_t latestTime = 0;
        for (WindowId window : *windows) {
            // Windows with no time or a time of zero are passed over, so the result can be none
            // even when the process has windows. Across a wrap, 0x10 is later than 0xfffffff0: the
            // difference is 0x20, positive as a signed number.
            const auto time = desktop_->userTime(window);
            // Server timestamps wrap around; compare them as distances.
            if (time && *time != 0 && (!latest || static_cast<std::int32_t>(*time - latestTime) > 0)) {
                latest = window;
                latestTime = *time;
            }
        }
        return latest;
    }

    // Takes the first normal top-level window in windowsOf order; a process showing just dialogs
    // has no main window.
    std::optional<WindowId> mainWindow(pid_t pid) override
    {
        auto windows = desktop_->windowsOf(pid);
        if (!windows)
            return std::nullopt;
        for (WindowId window : *windows)
            if (desktop_->isNormalTopLevel(window))
                return window;
        return std::nullopt;
    }

    std::optional<WindowRole> role(WindowId window) override { return desktop_->role(window); }
    std::optional<bool> isMinimized(WindowId window) override { return desktop_->isMinimized(window); }
    // ICCCM: a client leaves the Iconic state by mapping its window.
    bool unminimize(WindowId window) override { return desktop_->map(window); }
    void raise(WindowId window) override { desktop_->requestActivation(window); }

private:
    std::unique_ptr<X11Desktop> desktop_;
};

}  // namespace

std::unique_ptr<WindowAccess> makeX11WindowAccess()
{
    auto desktop = X11Desktop::connect();
    // Without a connection there is no object at all, so callers must check for null.
    if (!desktop)
        return nullptr;
    return std::make_unique<X11WindowAccess>(std::move(desktop));
}

}  // namespace platform
