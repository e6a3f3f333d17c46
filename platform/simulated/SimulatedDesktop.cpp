/*
 * Keeps applications, windows, reactions and the call record in one State, shared by the desktop,
 * its workspace, its window access and the application handles. Tests script it through the
 * desktop's setters, while the code being tested reads and changes it through the Workspace and
 * WindowAccess interfaces. Lookups go by pid or window id at the time of the call, so a handle
 * follows later changes. Reactions, open handlers and observers are taken out under the mutex and
 * called once the method has released it.
 */
#include <platform/simulated/SimulatedDesktop.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace platform {

// Held by shared pointer, so application handles that outlive the desktop still have a state to
// read. The helper methods do not lock: their callers hold the mutex.
struct SimulatedDesktop::State {
    // Recursive because update() runs its callback and record() asks the clock while the lock is
    // held, and either may call back into the desktop on the same thread.
    mutable std::recursive_mutex mutex;
    std::vector<SimulatedApplication> applications;
    std::function<double()> clock;
    std::function<void(pid_t)> onActivate;
    std::function<void(pid_t)> onOpen;
    std::optional<std::string> openError;
    bool defersOpens = false;
    std::vector<Workspace::OpenHandler> pendingOpens;
    std::vector<Call> calls;
    std::map<QString, QImage> fileIcons;
    struct Observation {
        Workspace::ObserverToken token;
        WorkspaceEvent event;
        Workspace::Observer observer;
    };
    std::vector<Observation> observers;
    Workspace::ObserverToken lastToken = 0;

    // The first match wins when a pid was added twice. The pointer is good only while the lock is
    // held and the list does not grow.
    SimulatedApplication* find(pid_t pid)
    {
        auto it = std::find_if(applications.begin(), applications.end(),
                               [pid](const SimulatedApplication& app) { return app.pid == pid; });
        return it == applications.end() ? nullptr : &*it;
    }

    // Searches across applications, as a window id comes without a pid. Windows of an application
    // whose list is unreadable are not found, so questions about them are answered with none.
    SimulatedWindow* findWindow(WindowId id)
    {
        for (auto& app : applications) {
            if (!app.windows)
                continue;
            for (auto& window : *app.windows)
                if (window.id == id)
                    return &window;
        }
        return nullptr;
    }

    void record(std::string what, pid_t pid, WindowId window = 0)
    {
        calls.push_back({clock ? clock() : 0.0, std::move(what), pid, window});
    }
};

namespace {

using State = SimulatedDesktop::State;

// Holds just the pid and looks the application up on each call. A pid that is not in the list
// reads as terminated, inactive and not hidden.
class SimulatedRunningApplication final : public RunningApplication {
public:
    SimulatedRunningApplication(std::shared_ptr<State> state, pid_t pid) : state_(std::move(state)), pid_(pid) {}

    pid_t processIdentifier() const override { return pid_; }

    bool isTerminated() const override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid_);
        return !app || app->terminated;
    }

    bool isActive() const override
    {
        std::lock_guard lock(state_->mutex);
        // Recorded before the lookup, so the question shows up even for an unknown pid.
        state_->record("isActive", pid_);
        auto* app = state_->find(pid_);
        // A terminated application is not active, even when its active flag was left set.
        return app && !app->terminated && app->active;
    }

    bool isHidden() const override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid_);
        return app && app->hidden;
    }

    void unhide() override
    {
        std::lock_guard lock(state_->mutex);
        state_->record("unhide", pid_);
        if (auto* app = state_->find(pid_))
            app->hidden = false;
    }

    // Leaves the active flag alone: a test that wants the application to come forward changes it
    // in the reaction, through update().
    bool activate() override
    {
        std::unique_lock lock(state_->mutex);
        state_->record("activate", pid_);
        auto* app = state_->find(pid_);
        // Settled before the reaction runs, so a reaction that terminates the application does not
        // change this answer.
        const bool accepted = app && !app->terminated && !app->refusesActivation;
        // A copy, so the reaction can replace itself through setOnActivate() while it runs.
        if (auto reaction = state_->onActivate) {
            lock.unlock();
            reaction(pid_);
        }
        return accepted;
    }

    std::optional<std::string> bundleLocator() const override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid_);
        return app ? app->bundleLocator : std::nullopt;
    }

    ActivationPolicy activationPolicy() const override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid_);
        return app ? app->activationPolicy : ActivationPolicy::prohibited;
    }

    QString localizedName() const override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid_);
        return app ? app->name : QString();
    }

    ApplicationIconIdentity iconIdentity() const override
    {
        std::lock_guard lock(state_->mutex);
        ApplicationIconIdentity identity;
        // Filled in even for an unknown pid; the other fields then keep their defaults.
        identity.pid = pid_;
        if (auto* app = state_->find(pid_)) {
            identity.launchDate = app->launchDate;
            if (app->bundleLocator)
                identity.bundleURL = QString::fromStdString(*app->bundleLocator);
            identity.executableURL = app->executable;
            identity.bundleIdentifier = app->bundleIdentifier;
        }
        return identity;
    }

    QImage icon() const override
    {
        std::lock_guard lock(state_->mutex);
        state_->record("icon", pid_);
        auto* app = state_->find(pid_);
        return app ? app->icon : QImage();
    }

private:
    std::shared_ptr<State> state_;
    pid_t pid_;
};

class SimulatedWorkspace final : public Workspace {
public:
    explicit SimulatedWorkspace(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<RunningApplication> runningApplication(pid_t pid) override
    {
        std::lock_guard lock(state_->mutex);
        // Only an unknown pid gives null: an application marked terminated still gets a handle.
        if (!state_->find(pid))
            return nullptr;
        return std::make_shared<SimulatedRunningApplication>(state_, pid);
    }

    // Goes in a fixed order: record the call, run the reaction, then answer the handler or keep it
    // for completePendingOpens().
    void openApplication(const RunningApplication& application, OpenHandler handler) override
    {
        const pid_t pid = application.processIdentifier();
        std::unique_lock lock(state_->mutex);
        state_->record("open", pid);
        auto reaction = state_->onOpen;
        lock.unlock();
        if (reaction)
            reaction(pid);
        // Locked again only after the reaction, so an error or a deferral the reaction sets
        // already applies to this open.
        lock.lock();
        if (state_->defersOpens) {
            state_->pendingOpens.push_back(std::move(handler));
            return;
        }
        // Copied under the lock, so the handler can run without it and change the error for later
        // opens.
        auto error = state_->openError;
        lock.unlock();
        handler(error);
    }

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override
    {
        std::lock_guard lock(state_->mutex);
        std::vector<std::shared_ptr<RunningApplication>> running;
        // Terminated applications are listed too, in the order they were added.
        for (const auto& app : state_->applications)
            running.push_back(std::make_shared<SimulatedRunningApplication>(state_, app.pid));
        return running;
    }

    std::shared_ptr<RunningApplication> frontmostApplication() override
    {
        std::lock_guard lock(state_->mutex);
        // With several active applications, the one added first counts as frontmost.
        for (const auto& app : state_->applications)
            if (app.active && !app.terminated)
                return std::make_shared<SimulatedRunningApplication>(state_, app.pid);
        return nullptr;
    }

    QImage iconForFile(const QString& bundleLocator) override
    {
        std::lock_guard lock(state_->mutex);
        // No pid belongs to this request, so 0 is recorded; the locator itself is not kept.
        state_->record("iconForFile", 0);
        auto it = state_->fileIcons.find(bundleLocator);
        return it == state_->fileIcons.end() ? QImage() : it->second;
    }

    ObserverToken addObserver(WorkspaceEvent event, Observer observer) override
    {
        std::lock_guard lock(state_->mutex);
        // Tokens start at 1 and are not reused after a removal, so an old token cannot remove a
        // newer observer.
        const auto token = ++state_->lastToken;
        state_->observers.push_back({token, event, std::move(observer)});
        return token;
    }

    void removeObserver(ObserverToken token) override
    {
        std::lock_guard lock(state_->mutex);
        std::erase_if(state_->observers, [token](const auto& observation) { return observation.token == token; });
    }

private:
    std::shared_ptr<State> state_;
};

class SimulatedWindowAccess final : public WindowAccess {
public:
    explicit SimulatedWindowAccess(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<std::vector<WindowId>> windows(pid_t pid) override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid);
        // None stands for an unknown pid or an unreadable list; an application without windows
        // gives an empty list instead.
        if (!app || !app->windows)
            return std::nullopt;
        std::vector<WindowId> ids;
        for (const auto& window : *app->windows)
            ids.push_back(window.id);
        return ids;
    }

    std::optional<WindowId> focusedWindow(pid_t pid) override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid);
        // Given back as the test set it, without checking that the window is in the application's
        // list.
        return app ? app->focusedWindow : std::nullopt;
    }

    std::optional<WindowId> mainWindow(pid_t pid) override
    {
        std::lock_guard lock(state_->mutex);
        auto* app = state_->find(pid);
        return app ? app->mainWindow : std::nullopt;
    }

    std::optional<WindowRole> role(WindowId id) override
    {
        std::lock_guard lock(state_->mutex);
        auto* window = state_->findWindow(id);
        // None has two causes here: no such window, or a role the test made unreadable.
        return window ? window->role : std::nullopt;
    }

    std::optional<bool> isMinimized(WindowId id) override
    {
        std::lock_guard lock(state_->mutex);
        auto* window = state_->findWindow(id);
        return window ? window->minimized : std::nullopt;
    }

    bool unminimize(WindowId id) override
    {
        std::lock_guard lock(state_->mutex);
        // Recorded ahead of the refusal check, so failed attempts count as well. Windows are
        // recorded by id, with pid 0.
        state_->record("unminimize", 0, id);
        auto* window = state_->findWindow(id);
        if (!window || window->refusesUnminimize)
            return false;
        // Also turns an unreadable state into a known one. A window that was not minimized
        // succeeds likewise.
        window->minimized = false;
        return true;
    }

    void raise(WindowId id) override
    {
        std::lock_guard lock(state_->mutex);
        // Only the record changes: focused window, main window and list order stay as the test set
        // them.
        state_->record("raise", 0, id);
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace

// Both interfaces get the same state, which must be built first; the member order in the class
// ensures that.
SimulatedDesktop::SimulatedDesktop()
    : state_(std::make_shared<State>()), workspace_(std::make_unique<SimulatedWorkspace>(state_)),
      windowAccess_(std::make_unique<SimulatedWindowAccess>(state_))
{}

SimulatedDesktop::~SimulatedDesktop() = default;

void SimulatedDesktop::add(SimulatedApplication application)
{
    std::lock_guard lock(state_->mutex);
    state_->applications.push_back(std::move(application));
}

void SimulatedDesktop::update(pid_t pid, const std::function<void(SimulatedApplication&)>& change)
{
    std::lock_guard lock(state_->mutex);
    // The change runs under the lock, on the stored application itself. It must not call add(),
    // which could move the list and leave its reference dangling.
    if (auto* app = state_->find(pid))
        change(*app);
}

std::optional<SimulatedApplication> SimulatedDesktop::application(pid_t pid) const
{
    std::lock_guard lock(state_->mutex);
    auto* app = state_->find(pid);
    // A snapshot: changing it does not touch the desktop, which is what update() is for.
    return app ? std::optional(*app) : std::nullopt;
}

void SimulatedDesktop::setClock(std::function<double()> clock)
{
    std::lock_guard lock(state_->mutex);
    state_->clock = std::move(clock);
}

void SimulatedDesktop::setOnActivate(std::function<void(pid_t)> reaction)
{
    std::lock_guard lock(state_->mutex);
    state_->onActivate = std::move(reaction);
}

void SimulatedDesktop::setOnOpen(std::function<void(pid_t)> reaction)
{
    std::lock_guard lock(state_->mutex);
    state_->onOpen = std::move(reaction);
}

void SimulatedDesktop::setOpenError(std::optional<std::string> error)
{
    std::lock_guard lock(state_->mutex);
    state_->openError = std::move(error);
}

void SimulatedDesktop::setDefersOpens(bool defers)
{
    std::lock_guard lock(state_->mutex);
    state_->defersOpens = defers;
}

void SimulatedDesktop::completePendingOpens()
{
    std::unique_lock lock(state_->mutex);
    // Taken out before any handler runs, so an open made by a handler while opens are deferred
    // waits for the next call.
    auto handlers = std::move(state_->pendingOpens);
    state_->pendingOpens.clear();
    // Read now, not when the open was made: the handlers all get the error set at completion.
    auto error = state_->openError;
    lock.unlock();
    for (auto& handler : handlers)
        handler(error);
}

void SimulatedDesktop::setFileIcon(const QString& bundleLocator, QImage image)
{
    std::lock_guard lock(state_->mutex);
    state_->fileIcons[bundleLocator] = std::move(image);
}

void SimulatedDesktop::notify(WorkspaceEvent event, pid_t pid)
{
    std::unique_lock lock(state_->mutex);
    // Copies, so an observer may add or remove observers while it runs. One removed during the
    // round is still called in it; one added waits for the next event.
    std::vector<Workspace::Observer> observers;
    for (const auto& observation : state_->observers)
        if (observation.event == event)
            observers.push_back(observation.observer);
    lock.unlock();
    std::shared_ptr<RunningApplication> application;
    // Made without a lookup, so observers can be told of an application that is not in the list.
    // For sessionResignedActive they get null.
    if (event != WorkspaceEvent::sessionResignedActive)
        application = std::make_shared<SimulatedRunningApplication>(state_, pid);
    for (const auto& observer : observers)
        observer(application);
}

std::size_t SimulatedDesktop::observerCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

std::vector<SimulatedDesktop::Call> SimulatedDesktop::calls() const
{
    std::lock_guard lock(state_->mutex);
    // Returned by value, so the result stays as it is while later calls are recorded.
    return state_->calls;
}

void SimulatedDesktop::clearCalls()
{
    std::lock_guard lock(state_->mutex);
    state_->calls.clear();
}

Workspace& SimulatedDesktop::workspace()
{
    return *workspace_;
}

WindowAccess& SimulatedDesktop::windowAccess()
{
    return *windowAccess_;
}

}  // namespace platform
