#include "X11KeyTap.h"

#include <platform/KeySource.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <string>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Longest time the keyboard may stay frozen by our grab while the keyboard thread is
// away (its handler stalled, or waiting for a lock the main thread holds).
constexpr auto watchdogLimit = std::chrono::milliseconds(250);

void nameThisThread(const std::string& name)
{
    // The kernel keeps at most 15 characters of a thread name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

class X11KeyEventThread final : public KeyEventThread {
public:
    X11KeyEventThread() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        thread_ = std::thread([this, &ready] {
            nameThisThread(keyboardThreadName);
            ready.set_value();
            run();
        });
        started.wait();
        watchdog_ = std::thread([this] {
            nameThisThread("Pellix watchdog");
            watch();
        });
    }

    ~X11KeyEventThread() override
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake();
        {
            std::lock_guard lock(watchdogMutex_);
            watchdogWake_.notify_all();
        }
        thread_.join();
        watchdog_.join();
        close(wakeFd_);
    }

    std::unique_ptr<KeySource> createSource(KeySourceClient& client) override
    {
        std::shared_ptr<x11::X11KeyTap> tap = x11::X11KeyTap::create(client);
        if (!tap)
            return nullptr;
        {
            std::lock_guard lock(mutex_);
            taps_.push_back(tap);
        }
        wake();
        return std::make_unique<Handle>(*this, std::move(tap));
    }

private:
    class Handle final : public KeySource {
    public:
        Handle(X11KeyEventThread& thread, std::shared_ptr<x11::X11KeyTap> tap)
            : thread_(thread), tap_(std::move(tap))
        {
        }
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
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    }

    void beat()
    {
        const bool wasIdle = busySince_.exchange(Clock::now().time_since_epoch().count()) == idle;
        if (wasIdle) {
            std::lock_guard lock(watchdogMutex_);
            watchdogWake_.notify_all();
        }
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
                taps = taps_;
            }
            fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
            for (const auto& tap : taps)
                fds.push_back(pollfd{tap->fileDescriptor(), POLLIN, 0});
            busySince_ = idle;
            poll(fds.data(), fds.size(), -1);
            beat();
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);

            const auto beatOnce = [this] { beat(); };
            std::vector<std::shared_ptr<x11::X11KeyTap>> finished;
            for (const auto& tap : taps) {
                if (!tap->service(beatOnce))
                    finished.push_back(tap);
            }
            if (!finished.empty()) {
                std::lock_guard lock(mutex_);
                std::erase_if(taps_, [&](const auto& tap) {
                    return std::find(finished.begin(), finished.end(), tap) != finished.end();
                });
            }
        }
    }

    void watch()
    {
        std::unique_lock lock(watchdogMutex_);
        Clock::rep handled = idle;
        while (true) {
            {
                std::lock_guard state(mutex_);
                if (quit_)
                    return;
            }
            const Clock::rep since = busySince_.load();
            if (since == idle || since == handled) {
                watchdogWake_.wait_for(lock, std::chrono::seconds(1));
                continue;
            }
            const auto deadline = Clock::time_point(Clock::duration(since)) + watchdogLimit;
            if (Clock::now() < deadline) {
                watchdogWake_.wait_until(lock, deadline);
                continue;
            }
            handled = since;
            std::vector<std::shared_ptr<x11::X11KeyTap>> taps;
            {
                std::lock_guard state(mutex_);
                taps = taps_;
            }
            for (const auto& tap : taps)
                tap->thawForWatchdog();
            // The keyboard thread tells the client as soon as it is back.
            wake();
        }
    }

    static constexpr Clock::rep idle = 0;

    const int wakeFd_;
    std::thread thread_;
    std::thread watchdog_;

    std::mutex mutex_;
    bool quit_ = false;
    std::vector<std::shared_ptr<x11::X11KeyTap>> taps_;

    std::atomic<Clock::rep> busySince_{idle};
    std::mutex watchdogMutex_;
    std::condition_variable watchdogWake_;
};

}  // namespace

std::unique_ptr<KeyEventThread> makeKeyEventThread()
{
    return std::make_unique<X11KeyEventThread>();
}

}  // namespace platform
