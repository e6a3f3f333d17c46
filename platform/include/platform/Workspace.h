#pragma once

#include <platform/RunningApplication.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the workspace tells its observers about.
enum class WorkspaceEvent {
    applicationActivated,  // another application came to the front
    applicationTerminated,  // an application quit
    sessionResignedActive,  // the user session was switched away (no X11 equivalent)
};

// The desktop's view of running applications. Main thread only, apart from what an
// implementation says otherwise.
class Workspace {
public:
    // Called with the failure text, or none when the open succeeded. It may run on any
    // thread; callers hop to their own.
    using OpenHandler = std::function<void(std::optional<std::string> error)>;
    // The application the event is about; null for sessionResignedActive.
    using Observer = std::function<void(const std::shared_ptr<RunningApplication>& application)>;
    using ObserverToken = std::uint64_t;

    virtual ~Workspace() = default;

    // The running application with this pid, or null when there is none.
    virtual std::shared_ptr<RunningApplication> runningApplication(pid_t pid) = 0;
    // Opens the application again from its bundle locator, activating it and never
    // starting a second instance.
    virtual void openApplication(const RunningApplication& application, OpenHandler handler) = 0;

    // Every running application, in the workspace's own order. Cheap enough to ask ten
    // times a second while a switch is open.
    virtual std::vector<std::shared_ptr<RunningApplication>> runningApplications() = 0;
    // The application in front; null when none is (the desktop has the focus).
    virtual std::shared_ptr<RunningApplication> frontmostApplication() = 0;
    // The icon a bundle locator stands for (on Linux the Icon of the desktop entry at that
    // path); null when it names none that can be loaded. It reads the disk, so it is called
    // off the main thread, one call at a time, and touches nothing else of the workspace.
    virtual QImage iconForFile(const QString& bundleLocator) = 0;

    // Observers are called on the main thread, in the order they were added.
    virtual ObserverToken addObserver(WorkspaceEvent event, Observer observer) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace platform
