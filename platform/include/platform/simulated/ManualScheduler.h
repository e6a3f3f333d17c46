#pragma once

#include <platform/Scheduler.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Virtual time for tests: nothing runs until the test calls runPosted() or advance().
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler();
    ~ManualScheduler() override;

    void post(Task task) override;
    void after(double seconds, Task task) override;
    std::unique_ptr<RepeatingTimer> repeating(double interval, double tolerance, Task task) override;
    double now() const override;

    // Runs posted tasks (including those they post) until none is left; returns how many ran.
    int runPosted();
    // Moves virtual time forward, running every posted task and every timer that falls due,
    // in time order.
    void advance(double seconds);
    // Number of tasks posted or delayed and not yet run (repeating timers not counted).
    std::size_t pendingCount() const;
    // Number of repeating timers still valid.
    std::size_t activeRepeatingCount() const;

private:
    struct Entry;
    struct Repeater;
    class Handle;

    bool runNextDue(std::int64_t limit);

    mutable std::recursive_mutex mutex_;
    std::int64_t nowMicros_ = 0;
    std::uint64_t sequence_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<Repeater>> repeaters_;
};

}  // namespace platform
