/*
 * Keeps virtual time as whole microseconds and runs work only from inside runPosted() and
 * advance(). One-shot tasks and repeaters wait in two lists; runNextDue() picks the earliest of
 * both, moves the clock to its due time and calls it. One sequence counter serves both lists, so
 * work due at the same instant runs in the order it was queued.
 */
#include <platform/simulated/ManualScheduler.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Rounds to the nearest microsecond, so 0.25 gives 250000; a negative delay counts as zero and
// never falls due in the past.
std::int64_t toMicros(double seconds)
{
    return seconds <= 0 ? 0 : static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

}  // namespace

struct ManualScheduler::Entry {
    std::int64_t due;
    std::uint64_t sequence;
    Task task;
};

struct ManualScheduler::Repeater {
    std::int64_t interval;
    std::int64_t nextDue;
    std::uint64_t sequence;
    Task task;
    bool valid = true;
};

// Shares the repeater with the scheduler's list, where an invalid one stays until the next
// runNextDue() sweeps it out. The scheduler is held by plain pointer and must outlive the handle,
// whose destructor locks its mutex.
class ManualScheduler::Handle final : public RepeatingTimer {
public:
    Handle(ManualScheduler* owner, std::shared_ptr<Repeater> repeater) : owner_(owner), repeater_(std::move(repeater))
    {}
    ~Handle() override { invalidate(); }

    void invalidate() override
    {
        std::lock_guard lock(owner_->mutex_);
        repeater_->valid = false;
    }
    bool isValid() const override
    {
        std::lock_guard lock(owner_->mutex_);
        return repeater_->valid;
    }

private:
    ManualScheduler* owner_;
    std::shared_ptr<Repeater> repeater_;
};

ManualScheduler::ManualScheduler() = default;
ManualScheduler::~ManualScheduler() = default;

void ManualScheduler::post(Task task)
{
    after(0, std::move(task));
}

void ManualScheduler::after(double seconds, Task task)
{
    std::lock_guard lock(mutex_);
    entries_.push_back({nowMicros_ + toMicros(seconds), sequence_++, std::move(task)});
}

std::unique_ptr<RepeatingTimer> ManualScheduler::repeating(double interval, double, Task task)
{
    std::lock_guard lock(mutex_);
    // At least one microsecond: a zero step would stay due at the same instant and advance() would
    // never end.
    const std::int64_t step = std::max<std::int64_t>(1, toMicros(interval));
    auto repeater = std::make_shared<Repeater>(Repeater{step, nowMicros_ + step, sequence_++, std::move(task)});
    repeaters_.push_back(repeater);
    return std::make_unique<Handle>(this, std::move(repeater));
}

double ManualScheduler::now() const
{
    std::lock_guard lock(mutex_);
    return static_cast<double>(nowMicros_) / 1e6;
}

bool ManualScheduler::runNextDue(std::int64_t limit)
{
    Task task;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(repeaters_, [](const auto& r) { return !r->valid; });
        auto entry = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        auto repeater = std::min_element(repeaters_.begin(), repeaters_.end(), [](const auto& a, const auto& b) {
            return a->nextDue != b->nextDue ? a->nextDue < b->nextDue : a->sequence < b->sequence;
        });
        const bool entryDue = entry != entries_.end() && entry->due <= limit;
        const bool repeaterDue = repeater != repeaters_.end() && (*repeater)->nextDue <= limit;
        if (!entryDue && !repeaterDue) {
            return false;
        }
        const bool takeEntry =
            entryDue && (!repeaterDue || entry->due < (*repeater)->nextDue ||
                         (entry->due == (*repeater)->nextDue && entry->sequence < (*repeater)->sequence));
        if (takeEntry) {
            nowMicros_ = std::max(nowMicros_, entry->due);
            task = std::move(entry->task);
            entries_.erase(entry);
        } else {
            auto& r = **repeater;
            nowMicros_ = std::max(nowMicros_, r.nextDue);
            // Counted from the due time, not from the target: with a one-second interval,
            // advance(3.5) runs the task at 1, 2 and 3 seconds.
            r.nextDue += r.interval;
            // A fresh number puts the next run behind work already queued for that instant.
            r.sequence = sequence_++;
            task = r.task;
        }
    }
    // Runs after the lock scope has ended and the lists are up to date, so the task may post more
    // work or invalidate its own timer.
    task();
    return true;
}

int ManualScheduler::runPosted()
{
    int count = 0;
    while (runNextDue(nowMicros_)) {
        ++count;
    }
    return count;
}

void ManualScheduler::advance(double seconds)
{
    std::int64_t target;
    {
        std::lock_guard lock(mutex_);
        target = nowMicros_ + toMicros(seconds);
    }
    while (runNextDue(target)) {}
    std::lock_guard lock(mutex_);
    // The last task may have been due earlier, so the clock still has to reach the target.
    nowMicros_ = target;
}

std::size_t ManualScheduler::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t ManualScheduler::activeRepeatingCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(repeaters_.begin(), repeaters_.end(), [](const auto& r) { return r->valid; }));
}

}  // namespace platform
