/*
 * Builds and answers for the handle of one running process that owns X11 windows. What identifies
 * the process is gathered once in make, while questions about its state go to the X server, the
 * pidfd or the process status at the time of the call. A process is told apart by pid and start
 * time together, since a pid alone can pass to another process. The free functions turn window
 * properties into ClientFacts: clientFactsOf maps a changed property to bits, and
 * refreshClientFacts reads again the fields those bits select, so the two have to agree.
 */
#include "X11RunningApplication.h"

#include <platform/ApplicationIconIdentity.h>
#include <platform/ProcessInfo.h>
#include <platform/ProcessStat.h>
#include <platform/x11/WindowIcon.h>

#include <span>

namespace platform::x11 {
namespace {

// Application ids and desktop file names are short; a longer value is not one.
constexpr std::uint32_t maxIdentifierBytes = 1024;

QString utf8Text(X11Desktop& desktop, xcb_window_t window, X11Desktop::Atom property)
{
    // A property that cannot be read gives a null QString, so callers see no error, just a missing
    // identifier.
    const auto bytes =
        desktop.text(window, desktop.atom(property), desktop.atom(X11Desktop::Atom::utf8String), maxIdentifierBytes);
    return bytes ? QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size())) : QString();
}

}  // namespace

WindowIdentification readWindowIdentification(X11Desktop& desktop, xcb_window_t window)
{
    WindowIdentification identification;
    identification.gtkApplicationId = utf8Text(desktop, window, X11Desktop::Atom::gtkApplicationId);
    identification.kdeDesktopFile = utf8Text(desktop, window, X11Desktop::Atom::kdeNetWmDesktopFile);
    // Instance and class share this one property, so it gets twice the limit of a single
    // identifier. When it cannot be read, both fields keep their defaults.
    if (auto wmClass = desktop.text(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 2 * maxIdentifierBytes))
        parseWmClass(*wmClass, identification.wmClassInstance, identification.wmClassClass);
    return identification;
}

ClientFacts readClientFacts(X11Desktop& desktop, xcb_window_t window, std::optional<pid_t> owner)
{
    ClientFacts facts;
    facts.window = window;
    facts.owner = owner;
    // The first read takes the same path as later refreshes, so a fact added there is also filled
    // in here once allClientFacts covers its bit.
    refreshClientFacts(desktop, facts, allClientFacts);
    return facts;
}

// The result is a mask that callers can OR together, so several changes to one window end in a
// single refresh. A property that refreshClientFacts depends on but that is not mapped here would
// leave the cached fact stale.
unsigned clientFactsOf(const X11Desktop& desktop, xcb_atom_t property)
{
    using Atom = X11Desktop::Atom;
    if (property == XCB_ATOM_WM_TRANSIENT_FOR || property == desktop.atom(Atom::netWmWindowType))
        return topLevelFact;
    if (property == desktop.atom(Atom::netWmState))
        return taskbarFact;
    if (property == XCB_ATOM_WM_HINTS || property == desktop.atom(Atom::wmProtocols))
        return focusFact;
    if (property == desktop.atom(Atom::wmState))
        return minimizedFact;
    if (property == desktop.atom(Atom::netWmDesktop))
        return desktopFact;
    return 0;
}

void refreshClientFacts(X11Desktop& desktop, ClientFacts& facts, unsigned which)
{
    const xcb_window_t window = facts.window;
    if (which & topLevelFact)
        facts.normalTopLevel = desktop.isNormalTopLevel(window);
    if (which & taskbarFact)
        facts.skipsTaskbar = desktop.skipsTaskbar(window);
    if (which & focusFact)
        facts.refusesFocus = desktop.refusesFocus(window);
    // The answer is optional: an unknown state is stored as not minimised.
    if (which & minimizedFact)
        facts.minimized = desktop.isMinimized(window) == true;
    if (which & desktopFact)
        facts.desktop = desktop.desktopOf(window);
}

// Takes the first match in the order windowsOf gives. None means either that the list could not be
// read or that no window qualified; callers cannot tell the two apart.
std::optional<xcb_window_t> topmostWindow(X11Desktop& desktop, pid_t pid, bool includeMinimized)
{
    auto windows = desktop.windowsOf(pid);
    if (!windows)
        return std::nullopt;
    for (xcb_window_t window : *windows) {
        if (isBackgroundRole(desktop.role(window)))
            continue;
        // Comparing with true lets a window of unknown state through; just those known to be
        // minimised are skipped.
        if (includeMinimized || desktop.isMinimized(window) != true)
            return window;
    }
    return std::nullopt;
}

std::shared_ptr<X11RunningApplication> X11RunningApplication::make(std::shared_ptr<X11Desktop> desktop,
                                                                   const ApplicationWindows& windows,
                                                                   xcb_window_t primaryWindow,
                                                                   const DesktopEntryIndex& entries)
{
    const pid_t pid = windows.pid;
    const auto stat = readProcessStat(pid);
    if (!stat || stat->exited)
        return nullptr;
    // This may yield nothing; the application is then built all the same, and isTerminated falls
    // back on comparing start times.
    std::optional<ProcessExitFd> exitFd = ProcessExitFd::open(pid);
    // The pid may have been reused between reading the stat and opening the pidfd; a
    // second read tells, and from then on the pidfd names the process for good.
    if (exitFd) {
        const auto again = readProcessStat(pid);
        if (!again || again->startTime != stat->startTime)
            return nullptr;
    }
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<X11RunningApplication> application(
        new X11RunningApplication(desktop, pid, stat->startTime, std::move(exitFd)));

    WindowIdentification identification = readWindowIdentification(*desktop, primaryWindow);
    identification.executablePath = processExecutablePath(pid);
    // Without a matching desktop entry bundleLocator_ stays empty, while the name and icon
    // identity are still derived from the window's identification.
    const std::optional<DesktopEntry> entry = entries.match(identification);
    if (entry)
        application->bundleLocator_ = entry->path.toStdString();
    application->name_ = applicationName(entry, identification);
    application->iconIdentity_ = makeApplicationIconIdentity(pid, processLaunchDate(stat->startTime),
                                                             identification.executablePath, entry, identification);
    application->setWindows(windows.windows, windows.policy);
    return application;
}

X11RunningApplication::X11RunningApplication(std::shared_ptr<X11Desktop> desktop, pid_t pid,
                                             unsigned long long startTime, std::optional<ProcessExitFd> exitFd)
    : desktop_(std::move(desktop)), pid_(pid), startTime_(startTime), exitFd_(std::move(exitFd))
{}

// Asks the cheapest source first: the flag set by markTerminated, then the pidfd, and the process
// status just where there is no pidfd. Once the flag is set the answer stays true.
bool X11RunningApplication::isTerminated() const
{
    if (terminated_)
        return true;
    if (exitFd_)
        return exitFd_->hasExited();
    const auto stat = readProcessStat(pid_);
    // A different start time means the pid now belongs to another process: one started at 500 is
    // not the application recorded with 300, though both have the same pid.
    return !stat || stat->exited || stat->startTime != startTime_;
}

// Works from fresh server reads instead of the workspace's cache, so it costs round trips,
// including a read of facts for each window that frontWindow asks about.
bool X11RunningApplication::isActive() const
{
    const auto clients = desktop_->clientsTopmostFirst();
    const auto front =
        frontWindow(desktop_->activeWindow(), clients.value_or(std::vector<xcb_window_t>{}), desktop_->currentDesktop(),
                    [this](xcb_window_t window) { return readClientFacts(*desktop_, window, std::nullopt); });
    // The owner check compares pids alone, so isTerminated is still needed to reject a new process
    // that has taken over the pid and owns the front window.
    return front && desktop_->owners({*front}).front() == pid_ && !isTerminated();
}

// False means that the window manager lacks _NET_ACTIVE_WINDOW. True does not promise that a
// window came forward, as it is also returned when no request was sent.
bool X11RunningApplication::activate()
{
    if (!desktop_->supports(X11Desktop::Atom::netActiveWindow))
        return false;
    // With every window minimised nothing is sent, so the restorer's choice of which
    // window to bring back is not pre-empted by the window manager's.
    if (auto window = topmostWindow(*desktop_, pid_, false))
        desktop_->requestActivation(*window);
    return true;
}

// Tries the windows in list order and returns the first image that can be built, so one window
// without an icon does not leave the application without one.
QImage X11RunningApplication::icon() const
{
    for (xcb_window_t window : windows_) {
        if (refusedIcons_.contains(window))
            continue;
        const auto cardinals = desktop_->windowIcon(window, kMaxWindowIconCardinals);
        if (cardinals)
            if (QImage image = windowIconImage(std::span<const std::uint32_t>(*cardinals)); !image.isNull())
                return image;
        // Reached when the property could not be read as well as when it held no usable icon. The
        // window is then skipped on later calls until iconChanged removes it from the set.
        refusedIcons_.insert(window);
    }
    return {};
}

// Replaces the list and policy together, as both come from the same grouping of clients. The
// workspace passes an empty list for a process that lives on after its last window has gone.
void X11RunningApplication::setWindows(std::vector<xcb_window_t> windows, ActivationPolicy policy)
{
    windows_ = std::move(windows);
    policy_ = policy;
}

}  // namespace platform::x11
