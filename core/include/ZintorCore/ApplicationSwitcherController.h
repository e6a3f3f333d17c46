#pragma once

#include <ZintorCore/AppEntry.h>
#include <ZintorCore/ApplicationActivationCoordinator.h>
#include <ZintorCore/ApplicationIconCache.h>
#include <ZintorCore/ApplicationSwitcherPresenting.h>
#include <ZintorCore/KeyboardGesture.h>
#include <ZintorCore/PanelModel.h>
#include <ZintorCore/RecentApps.h>
#include <ZintorCore/SwitchSession.h>

#include <platform/RunningApplication.h>
#include <platform/Scheduler.h>
#include <platform/SerialQueue.h>
#include <platform/WindowAccess.h>
#include <platform/Workspace.h>

#include <QObject>

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZintorCore {

// The switching engine: turns switcher actions into changes of at most one open switch
// session over the running regular applications, drives the panel, starts activations and
// keeps the open session true to what is running. Main thread only.
//
// Every asynchronous step holds the controller weakly and carries the session or activation
// identity it belongs to; a step whose owner is gone or whose identity moved on does nothing.
class ApplicationSwitcherController final : public QObject {
    Q_OBJECT

public:
    using ApplicationHandle = std::shared_ptr<platform::RunningApplication>;
    using ActivationCompletion = std::function<void(ApplicationActivationResult)>;
    using Schedule = std::function<void(double seconds, std::function<void()> block)>;
    using RequestActivation = std::function<void(ProcessID pid, ActivationCompletion completion)>;

    // panel, workspace, scheduler and windows must outlive the controller. doubleClickInterval
    // gives the desktop's double-click interval in seconds. The workspace's file icons are
    // looked up on iconQueue.
    ApplicationSwitcherController(
        ApplicationSwitcherPresenting& panel, platform::Workspace& workspace, platform::Scheduler& scheduler,
        platform::WindowAccess& windows, std::function<double()> doubleClickInterval,
        pid_t ownProcessIdentifier = getpid(),
        std::unique_ptr<platform::SerialQueue> iconQueue = platform::makeWorkerQueue("zintor-icons"));
    ~ApplicationSwitcherController() override;

    ApplicationSwitcherController(const ApplicationSwitcherController&) = delete;
    ApplicationSwitcherController& operator=(const ApplicationSwitcherController&) = delete;

    // The open switch; none while no switch is open. sessionChanged is emitted after every
    // assignment, then onSessionChange is told the new value.
    const std::optional<SwitchSession>& session() const { return session_; }
    ApplicationSwitcherPresenting& panel() const { return panel_; }

    // Asked before a Tab opens a session.
    std::function<bool()> canOpen = [] { return true; };
    // Asked before every activation; false dismisses instead.
    std::function<bool()> canActivate = [] { return true; };
    // Asked when an activation result arrives; false dismisses instead of handling it.
    std::function<bool()> remainsAuthorized = [] { return true; };
    std::function<void(const std::optional<SwitchSession>&)> onSessionChange;
    // Told at the end of every dismiss().
    std::function<void()> onDismiss;
    // Told of every failure of the current activation.
    std::function<void(ApplicationActivationFailure)> onFailure;
    // Told of every success of the current activation.
    std::function<void(const ApplicationHandle&)> onActivated;
    // Told of the pid at the start of every activation.
    std::function<void(ProcessID)> onActivationRequest;

    // True when the action was used.
    bool route(const KeyboardGesture::Action& action);
    // Opens (or replaces) a session over the running applications; false when none qualifies.
    bool openSession(bool backwards);
    // Replaces the session by one over these entries, already in switcher order.
    void beginSession(std::vector<AppEntry> entries, bool backwards, bool firstIsFront = true);
    // A click on the tile of a pid.
    void select(ProcessID pid);
    // Closes the session, hides the panel and tells onDismiss; safe at any time.
    void dismiss();
    // Installs the workspace observers, once.
    void start();
    // Dismisses and removes the workspace observers.
    void stop();

    // For tests: how a delayed step is run (default: the scheduler's after()), and a
    // replacement for the activation coordinator, whose completion must run on the main thread.
    void setSchedule(Schedule schedule) { schedule_ = std::move(schedule); }
    void setRequestActivation(RequestActivation request) { requestActivation_ = std::move(request); }

signals:
    void sessionChanged();

private:
    struct CachedIcons {
        IconMap icons;
        std::vector<ApplicationHandle> missing;
    };

    bool tab(bool backwards);
    bool letter(const std::string& character);
    bool release();
    void scheduleLetterActivation(ProcessID pid);
    void activate(ProcessID pid, bool hideWhenReady);
    void handleActivationResult(const ApplicationActivationResult& result, std::uint64_t activation,
                                std::uint64_t sessionIdentity, ProcessID pid, bool hideWhenReady);
    void removeCandidate(ProcessID pid);
    void startSessionApplicationRefresh();
    void refreshSessionApplications();
    CachedIcons cachedIcons(const std::vector<ApplicationHandle>& applications);
    void fillMissingIcons(std::vector<ApplicationHandle> missing, IconMap icons, std::uint64_t sessionIdentity);
    std::vector<AppEntry> entriesFor(const std::vector<ApplicationHandle>& applications);
    void retirePendingActivations();
    void assign(std::optional<SwitchSession> session);
    bool lists(ProcessID pid) const;

    // Wraps a later step so that it does nothing once the controller is gone.
    template <typename Task> auto whileAlive(Task task)
    {
        return [alive = std::weak_ptr<int>(lifetime_), task = std::move(task)](auto&&... arguments) mutable {
            if (!alive.expired())
                task(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    ApplicationSwitcherPresenting& panel_;
    platform::Workspace& workspace_;
    platform::Scheduler& scheduler_;
    std::function<double()> doubleClickInterval_;
    pid_t ownProcessIdentifier_;
    std::optional<SwitchSession> session_;
    ApplicationActivationCoordinator activationCoordinator_;
    RecentApps recent_;
    ApplicationIconCache iconCache_;
    // The entries of the last opened session by pid, reused while the name stays the same.
    std::unordered_map<ProcessID, AppEntry> entries_;
    std::vector<platform::Workspace::ObserverToken> observers_;
    std::unique_ptr<platform::RepeatingTimer> sessionApplicationTimer_;
    std::uint64_t sessionIdentity_ = 0;
    std::uint64_t activationIdentity_ = 0;
    Schedule schedule_;
    RequestActivation requestActivation_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace ZintorCore
