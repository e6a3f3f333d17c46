/*
 * Runs one thread that services all key taps. It sleeps in poll on the taps' connections and on an
 * eventfd, which other threads write to after changing something it must notice. The mutex guards
 * the tap list and the quit flag, while shared ownership keeps a tap alive until both its Handle
 * and the thread are done with it.
 */
#include "X11KeyTap.h"

#include <platform/KeySource.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>

namespace platform {
namespace {

void nameThisThread(const std::string& name)
{
    // The kernel keeps at most 15 characters of a thread name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// Waits for the key guards' questions without a timeout: idle, it never wakes. The guards
// themselves answer for the keyboard when this thread does not.
class X11KeyEventThread final : public KeyEventThread {
public:
    explicit X11KeyEventThread(std::string keyGuard)
        : keyGuard_(std::move(keyGuard)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        std::promise<void> ready;
        std::future<void> started = ready.get_future();
        // Started in the body because run() uses mutex_, quit_ and taps_, which are declared after
        // thread_ and must exist first.
        thread_ = std::thread([this, &ready] {
            nameThisThread(keyboardThreadName);
            ready.set_value();
            run();
        });
        started.wait();
    }

    ~X11KeyEventThread() override
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        // Must follow quit_: a wake before it could be used up by a pass that still sees false,
        // and the thread would sleep on. The descriptor is closed only after the join, as run()
        // polls it.
        wake();
        thread_.join();
        close(wakeFd_);
    }

    std::unique_ptr<KeySource> createSource(KeySourceClient& client) override
    {
        std::shared_ptr<x11::X11KeyTap> tap = x11::X11KeyTap::create(client, keyGuard_);
        if (!tap)
            return nullptr;
        {
            std::lock_guard lock(mutex_);
            taps_.push_back(tap);
        }
        // Makes the thread rebuild its poll set, which does not yet include the new tap's
        // descriptor.
        wake();
        return std::make_unique<Handle>(*this, std::move(tap));
    }

private:
    // Holds a reference to the thread object, so it must be destroyed before that object.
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

    void run()
    {
        std::vector<std::shared_ptr<x11::X11KeyTap>> taps;
        std::vector<pollfd> fds;
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (quit_)
                    return;
                // Copied so that service() runs without the mutex and createSource need not wait
                // for it.
                taps = taps_;
            }
            fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
            for (const auto& tap : taps)
                fds.push_back(pollfd{tap->fileDescriptor(), POLLIN, 0});
            poll(fds.data(), fds.size(), -1);
            // Resets the counter before the taps are serviced, so a wake during servicing ends the
            // next poll at once. Three wakes in a row add up to one pass.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);

            std::vector<std::shared_ptr<x11::X11KeyTap>> finished;
            // Every tap is serviced, not just the readable ones, because a wake does not say which
            // tap it concerns.
            for (const auto& tap : taps) {
                if (!tap->service())
                    finished.push_back(tap);
            }
            if (!finished.empty()) {
                std::lock_guard lock(mutex_);
                // Removes only the finished taps; taps_ may have gained new ones since the copy.
                std::erase_if(taps_, [&](const auto& tap) {
                    return std::find(finished.begin(), finished.end(), tap) != finished.end();
                });
            }
        }
    }

    const std::string keyGuard_;
    const int wakeFd_;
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
