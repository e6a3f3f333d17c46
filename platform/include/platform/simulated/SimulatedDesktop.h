#pragma once

#include <platform/WindowAccess.h>
#include <platform/Workspace.h>

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SimulatedWindow {
    WindowId id = 0;
    std::optional<WindowRole> role = WindowRole::application;  // none: unreadable
    std::optional<bool> minimized = false;  // none: unreadable
    bool refusesUnminimize = false;
};

struct SimulatedApplication {
    pid_t pid = 0;
    bool active = false;
    bool hidden = false;
    bool terminated = false;
    bool refusesActivation = false;
    std::optional<std::string> bundleLocator;
    std::optional<std::vector<SimulatedWindow>> windows = std::vector<SimulatedWindow>{};  // none: unreadable
    std::optional<WindowId> focusedWindow;
    std::optional<WindowId> mainWindow;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    QString name;
    QImage icon;  // the application's own icon
    std::optional<QDateTime> launchDate;
    std::optional<QString> executable;
    std::optional<QString> bundleIdentifier;
};

// A scripted desktop for tests: a list of applications and windows whose state the test
// sets, reactions the test can hook in, and a record of every request made to it.
class SimulatedDesktop {
public:
    struct Call {
        double time = 0;  // from clock, when set
        std::string what;  // "isActive", "activate", "unhide", "open", "unminimize", "raise",
            // "icon", "iconForFile"
        pid_t pid = 0;
        WindowId window = 0;
        bool operator==(const Call&) const = default;
    };

    SimulatedDesktop();
    ~SimulatedDesktop();

    void add(SimulatedApplication application);
    // Changes an application in place; does nothing for an unknown pid.
    void update(pid_t pid, const std::function<void(SimulatedApplication&)>& change);
    std::optional<SimulatedApplication> application(pid_t pid) const;

    // Stamps recorded calls.
    void setClock(std::function<double()> clock);
    // Runs after an activation request has been recorded (accepted or not).
    void setOnActivate(std::function<void(pid_t)> reaction);
    // Runs when the application is opened again, before its handler is answered.
    void setOnOpen(std::function<void(pid_t)> reaction);
    // The failure every open answers with; none for success.
    void setOpenError(std::optional<std::string> error);
    // Keeps open handlers until completePendingOpens() instead of answering at once.
    void setDefersOpens(bool defers);
    void completePendingOpens();

    // The image iconForFile gives for a bundle locator; none set gives a null image.
    void setFileIcon(const QString& bundleLocator, QImage image);
    // Calls the observers of the event with the application of the pid (a handle is made
    // even for one that has gone); pid is ignored for sessionResignedActive.
    void notify(WorkspaceEvent event, pid_t pid = 0);
    std::size_t observerCount() const;

    std::vector<Call> calls() const;
    void clearCalls();

    Workspace& workspace();
    WindowAccess& windowAccess();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<WindowAccess> windowAccess_;
};

}  // namespace platform
