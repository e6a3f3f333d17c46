#pragma once

#include <ZintorCore/ApplicationWindowRestorer.h>

#include <platform/RunningApplication.h>
#include <platform/Scheduler.h>
#include <platform/Workspace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ZintorCore {

enum class ApplicationActivationFailure {
    unavailable,  // no such application, or it has terminated
    requestRejected,  // activation refused and the workspace could not open it
    windowRestoreFailed,  // the chosen window refused to be un-minimised
    reopenFailed,  // no window to show and the workspace could not open it
    foregroundTimeout,  // never became active, fallback used or impossible
};

// Success carries the application looked up when the request began.
struct ApplicationActivationResult {
    std::shared_ptr<platform::RunningApplication> application;
    std::optional<ApplicationActivationFailure> failure;

    bool succeeded() const { return !failure; }
};

// Brings one running application to the front, makes sure it shows a window, confirms by
// polling that it became active, tries once more through the workspace when it did not,
// and reports a typed outcome. Main thread only.
class ApplicationActivationCoordinator {
public:
    using Completion = std::function<void(ApplicationActivationResult)>;

    // workspace, scheduler and windows must outlive the coordinator.
    ApplicationActivationCoordinator(platform::Workspace& workspace, platform::Scheduler& scheduler,
                                     platform::WindowAccess& windows,
                                     std::unique_ptr<platform::SerialQueue> restorerQueue);
    ApplicationActivationCoordinator(platform::Workspace& workspace, platform::Scheduler& scheduler,
                                     platform::WindowAccess& windows);

    ApplicationActivationCoordinator(const ApplicationActivationCoordinator&) = delete;
    ApplicationActivationCoordinator& operator=(const ApplicationActivationCoordinator&) = delete;

    // Supersedes any earlier request. The completion runs at most once, on the main thread,
    // possibly before activate returns; a superseded request never completes.
    void activate(pid_t pid, int confirmationAttempts, Completion completion);
    void cancel();

    static constexpr double pollInterval = 0.1;

private:
    // What every pending step of a request carries.
    struct Step {
        std::uint64_t request = 0;
        std::shared_ptr<platform::RunningApplication> application;
        Completion completion;
    };

    void handleRestorerAnswer(Step step, ApplicationWindowRestorer::Result answer, int attempts);
    void confirm(Step step, int attempts, bool usedWorkspaceFallback);
    void activateThroughWorkspace(Step step, ApplicationActivationFailure failure);
    // Opens the application again; then, on the main thread and only while the request is
    // current, reports failure on an error or starts confirming with attempts.
    void openThroughWorkspace(Step step, ApplicationActivationFailure failure, int attempts,
                              bool usedWorkspaceFallback);
    // Wraps a later step so that it ends silently once the coordinator is gone or the
    // request superseded. Built on the main thread; the wrapper runs there too.
    template <typename Task> auto whileCurrent(std::uint64_t request, Task task)
    {
        return [this, alive = std::weak_ptr<int>(lifetime_), request,
                task = std::move(task)](auto&&... arguments) mutable {
            if (alive.expired() || identity_ != request)
                return;
            task(std::forward<decltype(arguments)>(arguments)...);
        };
    }
    static void finish(Step& step, std::optional<ApplicationActivationFailure> failure);

    platform::Workspace& workspace_;
    platform::Scheduler& scheduler_;
    std::uint64_t identity_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    ApplicationWindowRestorer windowRestorer_;
};

}  // namespace ZintorCore
