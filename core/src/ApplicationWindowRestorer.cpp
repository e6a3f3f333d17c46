/*
 * Un-minimises a window of an application that shows none, doing the window calls on a serial
 * queue and answering on the main thread. restoreIfNeeded() cancels the request before it and
 * queues inspect(), which reads the windows, picks a target and gives ready, reopen or failed. The
 * Request object is shared by both threads under a mutex, so a cancel ends the inspection at its
 * next check and keeps the completion from being called.
 */
#include <ZintorCore/ApplicationWindowRestorer.h>

#include <ZintorCore/WindowCandidate.h>

#include <mutex>
#include <optional>
#include <vector>

namespace ZintorCore {

using platform::WindowAccess;
using platform::WindowId;
using Result = ApplicationWindowRestorer::Result;

class ApplicationWindowRestorer::Request {
public:
    bool isCancelled()
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    void markCancelled()
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }

private:
    std::mutex mutex_;
    bool cancelled_ = false;
};

namespace {

// The answer for one request, or none when it was cancelled on the way.
template <typename Request> std::optional<Result> inspect(WindowAccess& access, pid_t pid, Request& request)
{
    if (request.isCancelled())
        return std::nullopt;
    const auto focused = access.focusedWindow(pid);
    const auto main = access.mainWindow(pid);
    const auto list = access.windows(pid);

    std::vector<WindowId> filtered;
    if (list) {
        for (WindowId window : *list)
            if (!platform::isBackgroundRole(access.role(window)))
                filtered.push_back(window);
    }

    std::vector<WindowCandidate> candidates;
    for (std::size_t i = 0; i < filtered.size(); ++i) {
        if (request.isCancelled())
            return std::nullopt;
        const auto minimized = access.isMinimized(filtered[i]);
        // A window whose state cannot be read yields no candidate but keeps its place in the
        // filtered list: if the first of three gives no answer, the candidates carry ids 1 and 2.
        if (!minimized)
            continue;
        candidates.emplace_back(static_cast<int>(i), *minimized, focused == filtered[i], main == filtered[i]);
        if (!*minimized)
            break;  // a shown window settles it; the rest need not be read
    }
    if (request.isCancelled())
        return std::nullopt;

    const auto target = WindowCandidate::restorationTarget(candidates);
    // No target means reopen only if there is no window list or nothing but background windows in
    // it. Otherwise a window is already shown, or no state could be read, and the answer is ready.
    if (!target)
        return (!list || filtered.empty()) ? Result::reopen : Result::ready;
    // The id indexes the filtered list, which may hold windows that yielded no candidate.
    const WindowId window = filtered[static_cast<std::size_t>(*target)];
    if (!access.unminimize(window))
        return Result::failed;
    // A cancel that arrives during the call above leaves the window un-minimised but not raised.
    if (request.isCancelled())
        return std::nullopt;
    access.raise(window);
    return Result::ready;
}

}  // namespace

ApplicationWindowRestorer::ApplicationWindowRestorer(platform::WindowAccess& windows,
                                                     platform::Scheduler& mainScheduler,
                                                     std::unique_ptr<platform::SerialQueue> queue)
    : windows_(windows), scheduler_(mainScheduler), queue_(std::move(queue))
{}

ApplicationWindowRestorer::ApplicationWindowRestorer(platform::WindowAccess& windows,
                                                     platform::Scheduler& mainScheduler)
    : ApplicationWindowRestorer(windows, mainScheduler, platform::makeWorkerQueue("zintor-restore"))
{}

ApplicationWindowRestorer::~ApplicationWindowRestorer()
{
    cancel();
}

void ApplicationWindowRestorer::restoreIfNeeded(pid_t pid, Completion completion)
{
    cancel();
    auto request = std::make_shared<Request>();
    request_ = request;
    // The work captures the window access and the scheduler, not the restorer itself, so it does
    // not depend on the restorer's members.
    queue_->async(
        [&access = windows_, &scheduler = scheduler_, request, pid, completion = std::move(completion)]() mutable {
            const auto answer = inspect(access, pid, *request);
            // Posted even without an answer, so that the completion and what it holds are
            // released on the main thread, never on this one.
            scheduler.post([request, answer, completion = std::move(completion)] {
                // Checked again because a cancel may come between the posting and this turn.
                if (answer && !request->isCancelled())
                    completion(*answer);
            });
        });
}

void ApplicationWindowRestorer::cancel()
{
    // The flag is set before the pointer is dropped, since the queued work holds its own share of
    // the request and learns of the cancel only through it.
    if (request_)
        request_->markCancelled();
    request_.reset();
}

}  // namespace ZintorCore
