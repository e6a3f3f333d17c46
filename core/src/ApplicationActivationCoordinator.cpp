/*
 * Brings an application to the front and reports one outcome per finished request. A request goes
 * from the direct activation call to the window restorer and then to a poll of the application's
 * state; a refusal or an exhausted poll leads to opening it through the workspace, which is
 * followed by a poll of its own. The Step carries the application and the completion from stage to
 * stage, and its request number, compared with identity_, tells a current step from one that a
 * later request or a cancel has replaced.
 */
#include <ZintorCore/ApplicationActivationCoordinator.h>

#include <platform/LogCategories.h>

namespace ZintorCore {

using Failure = ApplicationActivationFailure;
using RestorerResult = ApplicationWindowRestorer::Result;

namespace {
// After a workspace open the series restarts with this many attempts, whatever the request had.
constexpr int fallbackAttempts = 5;
// The poll that asks for activation once more.
constexpr int reactivationAttempt = 3;
}  // namespace

ApplicationActivationCoordinator::ApplicationActivationCoordinator(platform::Workspace& workspace,
                                                                   platform::Scheduler& scheduler,
                                                                   platform::WindowAccess& windows,
                                                                   std::unique_ptr<platform::SerialQueue> restorerQueue)
    : workspace_(workspace), scheduler_(scheduler), windowRestorer_(windows, scheduler, std::move(restorerQueue))
{}

ApplicationActivationCoordinator::ApplicationActivationCoordinator(platform::Workspace& workspace,
                                                                   platform::Scheduler& scheduler,
                                                                   platform::WindowAccess& windows)
    : workspace_(workspace), scheduler_(scheduler), windowRestorer_(windows, scheduler)
{}

void ApplicationActivationCoordinator::cancel()
{
    // A step still waiting now carries an old number, so confirm() drops it without calling its
    // completion.
    ++identity_;
    windowRestorer_.cancel();
}

void ApplicationActivationCoordinator::activate(pid_t pid, int confirmationAttempts, Completion completion)
{
    // Cancelling comes before the step is built, because it changes identity_: a step made earlier
    // would already be out of date.
    cancel();
    Step step{identity_, workspace_.runningApplication(pid), std::move(completion)};
    // The completion runs before activate() returns here, so a caller must be ready for an answer
    // from within its own call.
    if (!step.application || step.application->isTerminated()) {
        finish(step, Failure::unavailable);
        return;
    }
    if (step.application->isHidden())
        step.application->unhide();
    // A refused request never reaches the restorer. If the workspace cannot open the application
    // either, requestRejected is what gets reported.
    if (!step.application->activate()) {
        activateThroughWorkspace(std::move(step), Failure::requestRejected);
        return;
    }
    const std::uint64_t request = step.request;
    windowRestorer_.restoreIfNeeded(
        pid, whileCurrent(request, [this, confirmationAttempts, step = std::move(step)](RestorerResult answer) mutable {
            handleRestorerAnswer(std::move(step), answer, confirmationAttempts);
        }));
}

void ApplicationActivationCoordinator::handleRestorerAnswer(Step step, RestorerResult answer, int attempts)
{
    switch (answer) {
    case RestorerResult::ready:
        confirm(std::move(step), attempts, false);
        return;
    case RestorerResult::reopen:
        if (!step.application->bundleLocator()) {
            finish(step, Failure::reopenFailed);
            return;
        }
        // The flag stays false because this opening is not the fallback: if its poll runs out,
        // confirm() may still open through the workspace once more, with fallbackAttempts.
        openThroughWorkspace(std::move(step), Failure::reopenFailed, attempts, false);
        return;
    case RestorerResult::failed:
        finish(step, Failure::windowRestoreFailed);
        return;
    }
}

void ApplicationActivationCoordinator::confirm(Step step, int attempts, bool usedWorkspaceFallback)
{
    if (identity_ != step.request)
        return;
    // Active is asked before terminated: an application that made it counts as a success.
    if (step.application->isActive()) {
        finish(step, std::nullopt);
        return;
    }
    if (step.application->isTerminated()) {
        finish(step, Failure::unavailable);
        return;
    }
    // With 5 attempts the state is checked six times with five waits between; the third wait ends
    // in another activate() call, just before the fourth check. A count that starts below
    // reactivationAttempt never asks again.
    if (attempts > 0) {
        const std::uint64_t request = step.request;
        scheduler_.after(pollInterval, whileCurrent(request, [this, step = std::move(step), attempts,
                                                              usedWorkspaceFallback]() mutable {
                             // The answer is ignored: only the checks decide.
                             if (attempts == reactivationAttempt)
                                 step.application->activate();
                             confirm(std::move(step), attempts - 1, usedWorkspaceFallback);
                         }));
        return;
    }
    // The flag ends the chain: without it, each exhausted poll would open the application again
    // and start another poll.
    if (usedWorkspaceFallback) {
        finish(step, Failure::foregroundTimeout);
        return;
    }
    activateThroughWorkspace(std::move(step), Failure::foregroundTimeout);
}

void ApplicationActivationCoordinator::activateThroughWorkspace(Step step, Failure failure)
{
    if (!step.application->bundleLocator()) {
        finish(step, failure);
        return;
    }
    openThroughWorkspace(std::move(step), failure, fallbackAttempts, true);
}

void ApplicationActivationCoordinator::openThroughWorkspace(Step step, Failure failure, int attempts,
                                                            bool usedWorkspaceFallback)
{
    const std::uint64_t request = step.request;
    // The handle is copied out because step is moved into the lambda below, while the opening call
    // still needs the application.
    auto application = step.application;
    auto onMainThread = whileCurrent(
        request, [this, step = std::move(step), failure, attempts, usedWorkspaceFallback](bool failed) mutable {
            if (failed) {
                finish(step, failure);
                return;
            }
            confirm(std::move(step), attempts, usedWorkspaceFallback);
        });
    // The handler may come on any thread: it does nothing but hop to the main thread.
    workspace_.openApplication(
        *application, [&scheduler = scheduler_, onMainThread = std::move(onMainThread),
                       pid = application->processIdentifier()](std::optional<std::string> error) mutable {
            if (error)
                qCWarning(platform::logWorkspace, "The desktop could not open pid %d: %s", int(pid), error->c_str());
            // Only the success flag crosses to the main thread; the error text is logged where it
            // arrives.
            scheduler.post([onMainThread, failed = error.has_value()]() mutable { onMainThread(failed); });
        });
}

void ApplicationActivationCoordinator::finish(Step& step, std::optional<Failure> failure)
{
    // The completion may start a new request or cancel this one: nothing of the step or
    // the coordinator is touched once it runs.
    auto completion = std::move(step.completion);
    // On failure the result carries a null application beside the reason.
    ApplicationActivationResult result{failure ? nullptr : std::move(step.application), failure};
    completion(std::move(result));
}

}  // namespace ZintorCore
