#pragma once

#include <platform/DesktopEntryIndex.h>
#include <platform/RunningApplication.h>
#include <platform/Workspace.h>

#include "ClientFacts.h"
#include "processes/ProcessExitFd.h"
#include "X11Desktop.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform::x11 {

// What a window tells about which program it belongs to (the executable comes from /proc).
WindowIdentification readWindowIdentification(X11Desktop& desktop, xcb_window_t window);
// The facts grouping needs about one client window.
ClientFacts readClientFacts(X11Desktop& desktop, xcb_window_t window, std::optional<pid_t> owner);

// The facts of a client, each read from properties of its own, so that a change reads
// only what it can have changed.
enum ClientFact : unsigned {
    topLevelFact = 1 << 0,  // WM_TRANSIENT_FOR, _NET_WM_WINDOW_TYPE
    taskbarFact = 1 << 1,  // _NET_WM_STATE
    focusFact = 1 << 2,  // WM_HINTS, WM_PROTOCOLS
    minimizedFact = 1 << 3,  // WM_STATE
    desktopFact = 1 << 4,  // _NET_WM_DESKTOP
    allClientFacts = (1 << 5) - 1,
};
// The facts a change of the property affects; 0 for a property they are not read from.
unsigned clientFactsOf(const X11Desktop& desktop, xcb_atom_t property);
void refreshClientFacts(X11Desktop& desktop, ClientFacts& facts, unsigned which);

// One application of the X11 workspace. What names it is read once, when it is first
// seen; its windows and policy are kept current by the workspace. Main thread only.
class X11RunningApplication final : public RunningApplication {
public:
    // None when the process is gone or its pid was reused since its windows were seen.
    // primaryWindow is the window its names are read from.
    static std::shared_ptr<X11RunningApplication> make(std::shared_ptr<X11Desktop> desktop,
                                                       const ApplicationWindows& windows, xcb_window_t primaryWindow,
                                                       const DesktopEntryIndex& entries);

    pid_t processIdentifier() const override { return pid_; }
    bool isTerminated() const override;
    bool isActive() const override;
    bool isHidden() const override { return false; }
    void unhide() override {}
    bool activate() override;
    std::optional<std::string> bundleLocator() const override { return bundleLocator_; }
    ActivationPolicy activationPolicy() const override { return policy_; }
    QString localizedName() const override { return name_; }
    ApplicationIconIdentity iconIdentity() const override { return iconIdentity_; }
    QImage icon() const override;

    unsigned long long startTime() const { return startTime_; }
    const std::vector<xcb_window_t>& windows() const { return windows_; }
    void setWindows(std::vector<xcb_window_t> windows, ActivationPolicy policy);
    // The pidfd that reports the end of the process; -1 where there is none.
    int exitFd() const { return exitFd_ ? exitFd_->fd() : -1; }
    void markTerminated() { terminated_ = true; }
    // The window's _NET_WM_ICON changed: an icon refused before is read again.
    void iconChanged(xcb_window_t window) { refusedIcons_.erase(window); }

private:
    X11RunningApplication(std::shared_ptr<X11Desktop> desktop, pid_t pid, unsigned long long startTime,
                          std::optional<ProcessExitFd> exitFd);

    std::shared_ptr<X11Desktop> desktop_;
    pid_t pid_;
    unsigned long long startTime_;
    std::optional<ProcessExitFd> exitFd_;
    bool terminated_ = false;
    std::optional<std::string> bundleLocator_;
    QString name_;
    ApplicationIconIdentity iconIdentity_;
    std::vector<xcb_window_t> windows_;
    // Windows whose icon gave no image: not asked again until it changes.
    mutable std::unordered_set<xcb_window_t> refusedIcons_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

// The workspace over two connections of its own: requests for the application handles,
// events for its cache.
std::unique_ptr<Workspace> makeX11Workspace(std::shared_ptr<X11Desktop> requests, std::unique_ptr<X11Desktop> events,
                                            DesktopEntryIndex entries);

// The topmost window of the process a user could mean, minimised ones too when wanted.
std::optional<xcb_window_t> topmostWindow(X11Desktop& desktop, pid_t pid, bool includeMinimized);

}  // namespace platform::x11
