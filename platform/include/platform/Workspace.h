#pragma once

#include <platform/RunningApplication.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The desktop's view of running applications.
class Workspace {
public:
    // Called with the failure text, or none when the open succeeded. It may run on any
    // thread; callers hop to their own.
    using OpenHandler = std::function<void(std::optional<std::string> error)>;

    virtual ~Workspace() = default;

    // The running application with this pid, or null when there is none.
    virtual std::shared_ptr<RunningApplication> runningApplication(pid_t pid) = 0;
    // Opens the application again from its bundle locator, activating it and never
    // starting a second instance.
    virtual void openApplication(const RunningApplication& application, OpenHandler handler) = 0;
};

}  // namespace platform
