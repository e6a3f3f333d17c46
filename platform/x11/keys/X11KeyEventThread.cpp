/*
 * Runs one keyboard thread that serves the key taps of the application. Other threads add taps to
 * a shared list under the mutex and write to an eventfd to interrupt the thread's poll; the loop
 * then copies the list, waits on the descriptors, services the taps and drops those that report
 * they are finished. A source handed to a client shares ownership of its tap with that list, so
 * the tap can outlive the source until the thread lets go of it. Sources refer back to the thread
 * object and must be destroyed before it.
 */
#include "ChildStopSignal.h"
#include "X11KeyTap.h"

#include <platform/KeySource.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <future>
#include <string>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

int timeoutUntil(const std::optional<Clock::time_point>& deadline)
{
    // A negative timeout makes poll wait without limit.
    if (!deadline)
        return -1;
    // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the deadline came. A
    // deadline already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void nameThisThread(const std::string& name)
{
    // The kernel keeps at most 15 characters of a thread name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// Waits for the key guards' questions and the raw key events of the taps' own connections;
// only while a key is owed by a guard is there a timeout, so idle, it never wakes. The
// guards themselves answer for the keyboard when this thread does not; a guard that stops
// is found by the kernel's report (SIGCHLD wakes this thread) or by the keys it does not
// ask about.
class X11KeyEventThread final : public KeyEventThread {
public:
    explicit X11KeyEventThread(std::string keyGuard)
        : keyGuard_(std::move(keyGuard)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        thread_ = std::thread([this, &ready] {
            nameThisThread(keyboardThreadName);
            ready.set_value();
            run();
        });
        // The new thread uses the promise on this stack frame, so the constructor must not return
        // before it is fulfilled.
        started.wait();
    }

    ~X11KeyEventThread() override
    {
        {
            std::lock_guard lock(mutex_);
            // Set before the wake: a thread woken earlier could still find it false and go back to
            // sleep.
            quit_ = true;
        }
        wake();
        thread_.join();
        // The signal handler writes to this descriptor, so it is unregistered before the close;
        // otherwise it could write to a number already reused for something else.
        childStops_.reset();
        close(wakeFd_);
    }

    std::unique_ptr<KeySource> createSource(KeySourceClient& client) override
    {
        std::shared_ptr<x11::X11KeyTap> tap = x11::X11KeyTap::create(client, keyGuard_);
        if (!tap)
            return nullptr;
        {
            std::lock_guard lock(mutex_);
            // Listed before the wake, so the pass that follows includes the new tap.
            taps_.push_back(tap);
        }
        wake();
        return std::make_unique<Handle>(*this, std::move(tap));
    }

private:
    class Handle final : public KeySource {
    public:
        Handle(X11KeyEventThread& thread, std::shared_ptr<x11::X11KeyTap> tap) : thread_(thread), tap_(std::move(tap))
        {}
        ~Handle() override
        {
            tap_->destroy();
            thread_.wake();
        }
        bool isEnabled() const override { return tap_->isEnabled(); }
        void enable() override { tap_->enable(); }
        void holdChanged() override { thread_.wake(); }

    private:
        X11KeyEventThread& thread_;
        std::shared_ptr<x11::X11KeyTap> tap_;
    };

    void wake()
    {
        // Adds to the eventfd's counter, which keeps its value until read: a wake sent before the
        // thread reaches poll is not lost, and several merge into one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    }

    void run()
    {
        std::vector<std::shared_ptr<x11::X11KeyTap>> taps;
        std::vector<pollfd> fds;
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (quit_)
                    return;
                // Works on a copy so that the mutex is free during the poll and the servicing; the
                // shared pointers keep the taps alive meanwhile.
                taps = taps_;
            }
            // Rebuilt on each pass, since the taps and their descriptors and deadlines may have
            // changed.
            fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
            std::optional<Clock::time_point> deadline;
            for (const auto& tap : taps) {
                fds.push_back(pollfd{tap->fileDescriptor(), POLLIN, 0});
                fds.push_back(pollfd{tap->watchDescriptor(), POLLIN, 0});
                if (const auto due = tap->deadline(); due && (!deadline || *due < *deadline))
                    deadline = due;
            }
            // The results are not inspected: after any return, including a timeout or an
            // interrupting signal, the taps are all serviced, so service() must cope with having
            // nothing to read.
            poll(fds.data(), fds.size(), timeoutUntil(deadline));
            std::uint64_t count = 0;
            // Resets the counter, or the next poll would return at once. Done before the
            // servicing, so a wake that comes during it leads to another pass.
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);

            std::vector<std::shared_ptr<x11::X11KeyTap>> finished;
            for (const auto& tap : taps) {
                if (!tap->service())
                    finished.push_back(tap);
            }
            if (!finished.empty()) {
                std::lock_guard lock(mutex_);
                // Removed by identity from the shared list, which may have gained taps since it
                // was copied.
                std::erase_if(taps_, [&](const auto& tap) {
                    return std::find(finished.begin(), finished.end(), tap) != finished.end();
                });
            }
        }
    }

    const std::string keyGuard_;
    const int wakeFd_;
    // Gone before the descriptor closes.
    std::optional<x11::ChildStopSignal> childStops_{std::in_place, wakeFd_};
    // Started in the constructor's body, not its initializer list, because run() uses the members
    // declared below, which do not exist yet at this point.
    std::thread thread_;

    std::mutex mutex_;
    bool quit_ = false;
    std::vector<std::shared_ptr<x11::X11KeyTap>> taps_;
};

}  // namespace

std::unique_ptr<KeyEventThread> makeKeyEventThread(const std::string& keyGuard)
{
    return std::make_unique<X11KeyEventThread>(keyGuard);
}

}  // namespace platform
