/*
 * Turns process ids into application objects and brings their windows forward, sharing one
 * X11Desktop between the workspace and the applications it hands out. runningApplication() accepts
 * a pid only if the process is alive and owns windows, then records its start time and a locator.
 * openApplication() checks that recorded identity first, then tries an existing window, then D-Bus
 * by way of the locator. Window state is asked for at each call, not cached.
 */
#include <platform/X11Workspace.h>

#include <platform/ProcessStat.h>

#include "DBusActivation.h"
#include "X11Desktop.h"

#include <unistd.h>

#include <climits>

namespace platform {
namespace {

using x11::X11Desktop;

// The topmost window of the process a user could mean, minimised ones too when wanted.
std::optional<xcb_window_t> topmostWindow(X11Desktop& desktop, pid_t pid, bool includeMinimized) {
    // The result is the topmost window only as far as windowsOf() lists windows from top to
    // bottom, since the first one that passes both tests is returned.
    auto windows = desktop.windowsOf(pid);
    if (!windows)
        return std::nullopt;
    for (xcb_window_t window : *windows) {
        if (isBackgroundRole(desktop.role(window)))
            continue;
        // Only a definite true skips a window; an answer without a value would count as not
        // minimised, so the window stays a candidate.
        if (includeMinimized || desktop.isMinimized(window) != true)
            return window;
    }
    return std::nullopt;
}

std::optional<std::string> executablePath(pid_t pid) {
    char target[PATH_MAX];
    // readlink() writes no terminating null, so the string is built from the returned length. A
    // result that fills the whole buffer may be cut off and is refused: with a PATH_MAX of 4096,
    // 4095 bytes pass and 4096 do not.
    const auto length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

class X11RunningApplication final : public RunningApplication {
public:
    X11RunningApplication(std::shared_ptr<X11Desktop> desktop, pid_t pid, unsigned long long startTime,
                          std::optional<std::string> bundleLocator)
        : desktop_(std::move(desktop)), pid_(pid), startTime_(startTime), bundleLocator_(std::move(bundleLocator)) {}

    pid_t processIdentifier() const override { return pid_; }

    bool isTerminated() const override {
        const auto stat = readProcessStat(pid_);
        // The kernel reuses pids, so the start time is part of the identity. If pid 4200 was
        // recorded with start time 1000 and now shows 9000, the original process is gone and
        // another has its number.
        return !stat || stat->exited || stat->startTime != startTime_;
    }

    bool isActive() const override {
        auto active = desktop_->activeWindow();
        // The termination check comes last, so process data is read only when the pid matches; it
        // keeps a successor with the same pid from counting as this application.
        return active && desktop_->owners({*active}).front() == pid_ && !isTerminated();
    }

    bool isHidden() const override { return false; }
    void unhide() override {}

    bool activate() override {
        if (!desktop_->supports(X11Desktop::Atom::netActiveWindow))
            return false;
        // With every window minimised nothing is sent, so the restorer's choice of which
        // window to bring back is not pre-empted by the window manager's.
        if (auto window = topmostWindow(*desktop_, pid_, false))
            desktop_->requestActivation(*window);
        // True means the window manager supports the request, not that a window was raised: it is
        // also returned when no window qualified.
        return true;
    }

    std::optional<std::string> bundleLocator() const override { return bundleLocator_; }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::regular; }
    QString localizedName() const override { return {}; }
    ApplicationIconIdentity iconIdentity() const override {
        ApplicationIconIdentity identity;
        identity.pid = pid_;
        return identity;
    }
    QImage icon() const override { return {}; }

private:
    std::shared_ptr<X11Desktop> desktop_;
    pid_t pid_;
    unsigned long long startTime_;
    std::optional<std::string> bundleLocator_;
};

class X11Workspace final : public Workspace {
public:
    X11Workspace(std::shared_ptr<X11Desktop> desktop, DesktopEntryResolver desktopEntryOf)
        : desktop_(std::move(desktop)), desktopEntryOf_(std::move(desktopEntryOf)) {}

    std::shared_ptr<RunningApplication> runningApplication(pid_t pid) override {
        const auto stat = readProcessStat(pid);
        if (!stat || stat->exited)
            return nullptr;
        // An application is a local process with managed windows.
        auto windows = desktop_->windowsOf(pid);
        if (!windows || windows->empty())
            return nullptr;
        // The resolver may be an empty function. The executable path is the fallback, so the
        // locator can name either a desktop entry or a program, and it stays empty if both fail.
        std::optional<std::string> locator = desktopEntryOf_ ? desktopEntryOf_(pid) : std::nullopt;
        if (!locator)
            locator = executablePath(pid);
        return std::make_shared<X11RunningApplication>(desktop_, pid, stat->startTime, std::move(locator));
    }

    // Never runs the application's command: it is still running, and that would start a
    // second instance. An existing window is activated, else the application is asked
    // over D-Bus when its desktop entry allows it.
    void openApplication(const RunningApplication& application, OpenHandler handler) override {
        if (application.isTerminated()) {
            handler("the application has quit");
            return;
        }
        const pid_t pid = application.processIdentifier();
        if (desktop_->supports(X11Desktop::Atom::netActiveWindow)) {
            // Minimised windows count here, unlike in activate(), because the caller wants some
            // window shown.
            if (auto window = topmostWindow(*desktop_, pid, true)) {
                desktop_->requestActivation(*window);
                handler(std::nullopt);
                return;
            }
        }
        const auto locator = application.bundleLocator();
        if (auto busName = locator ? x11::dbusActivationName(*locator) : std::nullopt) {
            // The handler is moved away, so this branch must return without touching it again. The
            // other branches call it before openApplication() returns, with no value for success
            // and a message for failure.
            x11::activateThroughDBus(*busName, std::move(handler));
            return;
        }
        handler("the application has no window to show and cannot be asked to open one");
    }

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override { return {}; }
    std::shared_ptr<RunningApplication> frontmostApplication() override { return nullptr; }
    QImage iconForFile(const QString&) override { return {}; }
    ObserverToken addObserver(WorkspaceEvent, Observer) override { return 0; }
    void removeObserver(ObserverToken) override {}

private:
    std::shared_ptr<X11Desktop> desktop_;
    DesktopEntryResolver desktopEntryOf_;
};

}  // namespace

std::unique_ptr<Workspace> makeX11Workspace(DesktopEntryResolver desktopEntryOf) {
    std::shared_ptr<X11Desktop> desktop = X11Desktop::connect();
    if (!desktop)
        return nullptr;
    // Applications hold their own share of the desktop, so they stay usable after the workspace is
    // destroyed.
    return std::make_unique<X11Workspace>(std::move(desktop), std::move(desktopEntryOf));
}

}  // namespace platform
