#pragma once

#include <functional>
#include <memory>

namespace platform {

// A repeating timer; destroying it or calling invalidate() stops it for good.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// Every timer and delayed step of the application goes through this, so that
// tests can run them in virtual time instead of sleeping.
// All tasks run on the scheduler's own (main) thread; post() may be called from any thread.
class Scheduler {
public:
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs the task on the next turn of the main loop.
    virtual void post(Task task) = 0;
    // Runs the task once, seconds from now. Fire and forget: callers that may be
    // superseded carry their own identity and drop stale work themselves.
    virtual void after(double seconds, Task task) = 0;
    // Runs the task every interval seconds until the returned timer goes away.
    virtual std::unique_ptr<RepeatingTimer> repeating(double interval, double tolerance, Task task) = 0;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
};

}  // namespace platform
