#pragma once

#include <platform/Scheduler.h>
#include <platform/SerialQueue.h>
#include <platform/WindowAccess.h>

#include <functional>
#include <memory>

namespace ZintorCore {

// Decides whether an application just asked to activate has a window to show: when all
// its readable windows are minimised it brings the best one back, when it shows none it
// asks for a reopen. Window work runs on a queue of its own so a slow application never
// stalls the main thread; the answer arrives through the main scheduler. One inspection
// is current at a time: a newer request or cancel() silences the previous one for good.
class ApplicationWindowRestorer {
public:
    enum class Result {
        ready,  // a window is shown, or a minimised one was restored
        reopen,  // the window list was unreadable, or empty after filtering
        failed,  // the chosen window refused to be un-minimised
    };
    using Completion = std::function<void(Result)>;

    // windows must outlive the restorer; it is used only on the queue.
    ApplicationWindowRestorer(platform::WindowAccess& windows, platform::Scheduler& mainScheduler,
                              std::unique_ptr<platform::SerialQueue> queue);
    ApplicationWindowRestorer(platform::WindowAccess& windows, platform::Scheduler& mainScheduler);
    ~ApplicationWindowRestorer();

    ApplicationWindowRestorer(const ApplicationWindowRestorer&) = delete;
    ApplicationWindowRestorer& operator=(const ApplicationWindowRestorer&) = delete;

    // Main thread only. The completion runs at most once, on the main thread, and never
    // for a cancelled request.
    void restoreIfNeeded(pid_t pid, Completion completion);
    void cancel();

private:
    class Request;

    platform::WindowAccess& windows_;
    platform::Scheduler& scheduler_;
    std::shared_ptr<Request> request_;
    // Last, so it is joined before the rest goes away.
    std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace ZintorCore
