#include <platform/x11/X11Workspace.h>

#include <platform/IconTheme.h>
#include <platform/ProcessStat.h>
#include <platform/x11/XSettings.h>
#include <platform/XdgPaths.h>

#include "ClientFacts.h"
#include "DBusActivation.h"
#include "X11Desktop.h"
#include "X11RunningApplication.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace platform {
namespace {

using x11::ApplicationWindows;
using x11::ClientFacts;
using x11::X11Desktop;
using x11::X11RunningApplication;

// Switcher tiles show icons of 80 points; twice that stays sharp on HiDPI screens.
constexpr int fileIconPixels = 160;

std::optional<DesktopEntry> desktopEntryAt(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    return readDesktopEntry(file, QFileInfo(file).fileName(), DesktopEntryLocale());
}

bool contains(const std::vector<xcb_window_t>& windows, xcb_window_t window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The window an application's names are read from: its first normal top-level window,
// else its first window.
xcb_window_t primaryWindow(const ApplicationWindows& application, const std::vector<ClientFacts>& facts)
{
    for (const ClientFacts& client : facts)
        if (client.normalTopLevel && contains(application.windows, client.window))
            return client.window;
    return application.windows.front();
}

std::optional<QString> publishedIconTheme(X11Desktop& desktop)
{
    const auto settings = desktop.xsettings();
    return settings ? xsettingsString(*settings, "Net/IconThemeName") : std::nullopt;
}

// Keeps the running applications in a cache that follows the window manager: root
// PropertyNotify for _NET_CLIENT_LIST, _NET_ACTIVE_WINDOW and the stacking order (a
// program that never takes the focus is in front once raised), client PropertyNotify for
// what decides the activation policy, and a pidfd per process for its end. Events are
// read on a connection of their own, so that requests made through the application
// handles never leave events queued inside xcb where the socket notifier cannot see
// them. The list spans every virtual desktop, so a desktop switch changes nothing in it;
// the activation it brings arrives as a _NET_ACTIVE_WINDOW change.
class X11Workspace final : public Workspace {
public:
    X11Workspace(std::shared_ptr<X11Desktop> requests, std::unique_ptr<X11Desktop> events, DesktopEntryIndex entries)
        : requests_(std::move(requests)), events_(std::move(events)), entries_(std::move(entries)),
          iconTheme_(IconTheme::fromEnvironment(publishedIconTheme(*requests_))),
          hasEventLoop_(QCoreApplication::instance() != nullptr)
    {
        events_->watchProperties(events_->root());
        if (hasEventLoop_) {
            eventNotifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_->connection()),
                                                               QSocketNotifier::Read);
            QObject::connect(eventNotifier_.get(), &QSocketNotifier::activated, &context_, [this] { update(); });
        }
        // What runs and what is in front when the workspace is made is its starting
        // state, not a change to report.
        clientListChanged_ = true;
        activeWindowChanged_ = true;
        stackingChanged_ = true;
        update();
        reportsChanges_ = hasEventLoop_;
    }

    std::shared_ptr<RunningApplication> runningApplication(pid_t pid) override
    {
        update();
        if (auto* tracked = find(pid);
            tracked && !tracked->application->windows().empty() && !tracked->application->isTerminated())
            return tracked->application;
        // Its windows may be newer than the last event read: ask the server.
        const auto stat = readProcessStat(pid);
        if (!stat || stat->exited)
            return nullptr;
        auto windows = requests_->windowsOf(pid);
        if (!windows || windows->empty())
            return nullptr;
        std::vector<ClientFacts> facts;
        for (xcb_window_t window : *windows)
            facts.push_back(x11::readClientFacts(*requests_, window, pid));
        const auto groups = x11::groupClientsByOwner(facts);
        return X11RunningApplication::make(requests_, groups.front(), primaryWindow(groups.front(), facts), entries_);
    }

    // Never runs the application's command: it is still running, and that would start a
    // second instance. An existing window is activated, else the application is asked
    // over D-Bus when its desktop entry allows it.
    void openApplication(const RunningApplication& application, OpenHandler handler) override
    {
        if (application.isTerminated()) {
            handler("the application has quit");
            return;
        }
        const pid_t pid = application.processIdentifier();
        if (requests_->supports(X11Desktop::Atom::netActiveWindow)) {
            if (auto window = x11::topmostWindow(*requests_, pid, true)) {
                requests_->requestActivation(*window);
                handler(std::nullopt);
                return;
            }
        }
        const auto locator = application.bundleLocator();
        const auto entry = locator ? desktopEntryAt(*locator) : std::nullopt;
        if (auto busName = entry ? x11::dbusActivationName(*entry) : std::nullopt) {
            x11::activateThroughDBus(*busName, std::move(handler));
            return;
        }
        handler("the application has no window to show and cannot be asked to open one");
    }

    // Served from the cache; reading the events that have arrived costs no round trip.
    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override
    {
        update();
        std::vector<std::shared_ptr<RunningApplication>> running;
        running.reserve(tracked_.size());
        for (const Tracked& tracked : tracked_)
            if (!tracked.application->windows().empty())
                running.push_back(tracked.application);
        return running;
    }

    std::shared_ptr<RunningApplication> frontmostApplication() override
    {
        update();
        auto* tracked = find(frontPid_);
        return tracked ? tracked->application : nullptr;
    }

    // Runs on the switcher's icon queue: the icon theme is this call's alone.
    QImage iconForFile(const QString& bundleLocator) override
    {
        if (bundleLocator.isEmpty())
            return {};
        const auto entry = desktopEntryAt(bundleLocator.toStdString());
        if (!entry || entry->icon.isEmpty())
            return {};
        return iconTheme_.loadIcon(entry->icon, fileIconPixels);
    }

    ObserverToken addObserver(WorkspaceEvent event, Observer observer) override
    {
        const ObserverToken token = ++lastToken_;
        observers_.push_back({token, event, std::move(observer)});
        return token;
    }

    void removeObserver(ObserverToken token) override
    {
        std::erase_if(observers_, [token](const Observation& observation) { return observation.token == token; });
    }

private:
    struct Tracked {
        std::shared_ptr<X11RunningApplication> application;
        std::unique_ptr<QSocketNotifier> exitNotifier;
    };
    struct Observation {
        ObserverToken token;
        WorkspaceEvent event;
        Observer observer;
    };

    Tracked* find(pid_t pid)
    {
        auto it = std::find_if(tracked_.begin(), tracked_.end(), [pid](const Tracked& tracked) {
            return tracked.application->processIdentifier() == pid;
        });
        return it == tracked_.end() ? nullptr : &*it;
    }

    // Reads every event that has arrived and brings the cache up to date, in one pass:
    // however fast a client changes its properties, a burst costs one re-read of each
    // changed window. Reading makes requests, which may bring further events into xcb's
    // queue, where the socket notifier cannot see them: a later turn of the event loop
    // reads those, so that a busy client never holds up the caller.
    void update()
    {
        if (updating_)
            return;
        updating_ = true;
        readEvents();
        if (clientListChanged_ || activeWindowChanged_ || stackingChanged_ || !changedClients_.empty()) {
            const bool regroupNeeded = clientListChanged_ || !changedClients_.empty();
            if (clientListChanged_) {
                clientListChanged_ = false;
                readClientList();
            }
            // Clients of no local process belong to no application: their changes cost nothing.
            for (const auto& [window, which] : std::exchange(changedClients_, {}))
                if (auto facts = clientFacts_.find(window); facts != clientFacts_.end() && facts->second.owner)
                    x11::refreshClientFacts(*events_, facts->second, which);
            if (regroupNeeded)
                regroup();
            if (activeWindowChanged_) {
                activeWindowChanged_ = false;
                activeWindow_ = events_->activeWindow();
            }
            if (stackingChanged_) {
                stackingChanged_ = false;
                stacking_ = events_->clientsTopmostFirst().value_or(std::vector<xcb_window_t>{});
                currentDesktop_ = events_->currentDesktop();
            }
            updateFront();
            updateLater();
        }
        // A lost connection would leave the socket readable for ever.
        if (eventNotifier_ && xcb_connection_has_error(events_->connection()))
            eventNotifier_->setEnabled(false);
        updating_ = false;
    }

    void updateLater()
    {
        if (!hasEventLoop_ || updatePosted_)
            return;
        updatePosted_ = true;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                updatePosted_ = false;
                update();
            },
            Qt::QueuedConnection);
    }

    void readEvents()
    {
        const xcb_window_t root = events_->root();
        while (xcb_generic_event_t* event = xcb_poll_for_event(events_->connection())) {
            // Errors (a client window destroyed before we watched it) need nothing.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (change->window == root) {
                    clientListChanged_ |= change->atom == events_->atom(X11Desktop::Atom::netClientList);
                    activeWindowChanged_ |= change->atom == events_->atom(X11Desktop::Atom::netActiveWindow);
                    stackingChanged_ |= change->atom == events_->atom(X11Desktop::Atom::netClientListStacking) ||
                                        change->atom == events_->atom(X11Desktop::Atom::netCurrentDesktop);
                } else if (change->atom == events_->atom(X11Desktop::Atom::netWmIcon)) {
                    forgetRefusedIcon(change->window);
                } else if (const unsigned which = x11::clientFactsOf(*events_, change->atom)) {
                    auto changed = std::find_if(changedClients_.begin(), changedClients_.end(),
                                                [&](const auto& client) { return client.first == change->window; });
                    if (changed == changedClients_.end())
                        changedClients_.emplace_back(change->window, which);
                    else
                        changed->second |= which;
                }
            }
            std::free(event);
        }
    }

    void forgetRefusedIcon(xcb_window_t window)
    {
        for (Tracked& tracked : tracked_)
            if (contains(tracked.application->windows(), window))
                tracked.application->iconChanged(window);
    }

    // Reads the facts of new clients only; those of known ones are kept current by their
    // own PropertyNotify events. A window id is new again when another client owns it now:
    // the server hands out the ids of a client that has gone to the next one, and both
    // changes of the list may arrive together.
    void readClientList()
    {
        auto clients = events_->clientsOldestFirst();
        if (!clients)
            return;
        const auto owners = events_->owners(*clients);
        std::vector<std::pair<xcb_window_t, std::optional<pid_t>>> added;
        for (std::size_t i = 0; i < clients->size(); ++i)
            if (auto known = clientFacts_.find((*clients)[i]);
                known == clientFacts_.end() || known->second.owner != owners[i])
                added.emplace_back((*clients)[i], owners[i]);
        // Watched before they are read, so no later change goes unseen.
        for (const auto& [window, owner] : added)
            events_->watchProperties(window);
        for (const auto& [window, owner] : added)
            clientFacts_[window] = x11::readClientFacts(*events_, window, owner);
        const std::unordered_set<xcb_window_t> current(clients->begin(), clients->end());
        std::erase_if(clientFacts_, [&current](const auto& item) { return !current.contains(item.first); });
        clientList_ = std::move(*clients);
    }

    void regroup()
    {
        std::vector<ClientFacts> facts;
        facts.reserve(clientList_.size());
        for (xcb_window_t window : clientList_)
            if (auto found = clientFacts_.find(window); found != clientFacts_.end())
                facts.push_back(found->second);
        const auto groups = x11::groupClientsByOwner(facts);

        std::unordered_set<pid_t> listed;
        for (const ApplicationWindows& group : groups) {
            Tracked* tracked = find(group.pid);
            // A pid reused by a new process: the old application has ended.
            if (tracked && tracked->application->isTerminated()) {
                terminate(group.pid);
                tracked = nullptr;
            }
            if (tracked) {
                tracked->application->setWindows(group.windows, group.policy);
            } else if (auto application =
                           X11RunningApplication::make(requests_, group, primaryWindow(group, facts), entries_)) {
                auto notifier = watchExit(*application);
                tracked_.push_back({std::move(application), std::move(notifier)});
            } else {
                continue;
            }
            listed.insert(group.pid);
        }

        std::vector<pid_t> windowless;
        for (Tracked& tracked : tracked_) {
            if (listed.contains(tracked.application->processIdentifier()))
                continue;
            if (tracked.application->exitFd() < 0)
                windowless.push_back(tracked.application->processIdentifier());
            else
                tracked.application->setWindows({}, tracked.application->activationPolicy());
        }
        // Without a pidfd, an application whose last client has gone counts as ended.
        for (pid_t pid : windowless)
            terminate(pid);
    }

    std::unique_ptr<QSocketNotifier> watchExit(const X11RunningApplication& application)
    {
        if (!hasEventLoop_ || application.exitFd() < 0)
            return nullptr;
        auto notifier = std::make_unique<QSocketNotifier>(application.exitFd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_,
                         [this, pid = application.processIdentifier()] { terminate(pid); });
        return notifier;
    }

    // Reported once: the application leaves the cache here.
    void terminate(pid_t pid)
    {
        auto it = std::find_if(tracked_.begin(), tracked_.end(), [pid](const Tracked& tracked) {
            return tracked.application->processIdentifier() == pid;
        });
        if (it == tracked_.end())
            return;
        std::shared_ptr<X11RunningApplication> application = std::move(it->application);
        if (it->exitNotifier) {
            // It may be the notifier whose signal is running now.
            it->exitNotifier->setEnabled(false);
            it->exitNotifier.release()->deleteLater();
        }
        tracked_.erase(it);
        application->markTerminated();
        if (frontPid_ == pid)
            frontPid_ = 0;
        post(WorkspaceEvent::applicationTerminated, std::move(application));
    }

    void updateFront()
    {
        pid_t front = 0;
        const auto frontWindow =
            x11::frontWindow(activeWindow_, stacking_, currentDesktop_, [this](xcb_window_t window) {
                const auto facts = clientFacts_.find(window);
                return facts == clientFacts_.end() ? std::nullopt : std::optional(facts->second);
            });
        if (frontWindow) {
            for (const Tracked& tracked : tracked_) {
                if (contains(tracked.application->windows(), *frontWindow)) {
                    front = tracked.application->processIdentifier();
                    break;
                }
            }
        }
        if (front == frontPid_)
            return;
        frontPid_ = front;
        if (auto* tracked = find(front))
            post(WorkspaceEvent::applicationActivated, tracked->application);
    }

    // Observers run on a later turn of the event loop, never inside a call into the
    // workspace; a notification pending when the workspace goes is dropped with it.
    void post(WorkspaceEvent event, std::shared_ptr<RunningApplication> application)
    {
        if (!reportsChanges_)
            return;
        QMetaObject::invokeMethod(
            &context_, [this, event, application = std::move(application)] { notify(event, application); },
            Qt::QueuedConnection);
    }

    void notify(WorkspaceEvent event, const std::shared_ptr<RunningApplication>& application)
    {
        std::vector<ObserverToken> tokens;
        for (const Observation& observation : observers_)
            if (observation.event == event)
                tokens.push_back(observation.token);
        for (ObserverToken token : tokens) {
            // One observer may remove another, or itself, while they run.
            auto found = std::find_if(observers_.begin(), observers_.end(),
                                      [token](const Observation& observation) { return observation.token == token; });
            if (found == observers_.end())
                continue;
            const Observer observer = found->observer;
            observer(application);
        }
    }

    std::shared_ptr<X11Desktop> requests_;
    std::unique_ptr<X11Desktop> events_;
    DesktopEntryIndex entries_;
    IconTheme iconTheme_;
    const bool hasEventLoop_;
    bool reportsChanges_ = false;
    std::unique_ptr<QSocketNotifier> eventNotifier_;

    std::vector<xcb_window_t> clientList_;  // _NET_CLIENT_LIST, oldest first
    std::unordered_map<xcb_window_t, ClientFacts> clientFacts_;
    std::vector<Tracked> tracked_;  // in the order first seen
    std::optional<xcb_window_t> activeWindow_;
    std::vector<xcb_window_t> stacking_;  // _NET_CLIENT_LIST_STACKING, topmost first
    std::optional<std::uint32_t> currentDesktop_;
    pid_t frontPid_ = 0;

    bool updating_ = false;
    bool updatePosted_ = false;
    bool clientListChanged_ = false;
    bool activeWindowChanged_ = false;
    bool stackingChanged_ = false;
    std::vector<std::pair<xcb_window_t, unsigned>> changedClients_;  // with the facts to read again

    std::vector<Observation> observers_;
    ObserverToken lastToken_ = 0;
    // Last, so it goes first: its queued calls and connections end before the rest.
    QObject context_;
};

}  // namespace

std::unique_ptr<Workspace> makeX11Workspace()
{
    return makeX11Workspace(DesktopEntryIndex(xdgDataDirectories()));
}

std::unique_ptr<Workspace> makeX11Workspace(DesktopEntryIndex entries)
{
    std::shared_ptr<X11Desktop> requests = X11Desktop::connect();
    std::unique_ptr<X11Desktop> events = requests ? X11Desktop::connect() : nullptr;
    if (!events)
        return nullptr;
    return x11::makeX11Workspace(std::move(requests), std::move(events), std::move(entries));
}

std::unique_ptr<Workspace> x11::makeX11Workspace(std::shared_ptr<X11Desktop> requests,
                                                 std::unique_ptr<X11Desktop> events, DesktopEntryIndex entries)
{
    return std::make_unique<X11Workspace>(std::move(requests), std::move(events), std::move(entries));
}

}  // namespace platform
