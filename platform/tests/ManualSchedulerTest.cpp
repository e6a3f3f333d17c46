#include <platform/simulated/ManualScheduler.h>

#include <gtest/gtest.h>

#include <string>

TEST(ManualScheduler, RunsTasksInVirtualTimeOrder)
{
    platform::ManualScheduler scheduler;
    std::string log;
    scheduler.after(0.2, [&] { log += "b"; });
    scheduler.after(0.1, [&] {
        log += "a";
        scheduler.after(0.05, [&] { log += "n"; });
    });
    scheduler.post([&] { log += "p"; });
    auto timer = scheduler.repeating(0.1, 0.02, [&] { log += "r"; });

    scheduler.runPosted();
    EXPECT_EQ(log, "p");
    scheduler.advance(0.25);
    // Ties at one instant run in the order they were scheduled: "a" before the first tick,
    // "b" (scheduled first of all) before the second.
    EXPECT_EQ(log, "parnbr");
    EXPECT_DOUBLE_EQ(scheduler.now(), 0.25);

    timer.reset();
    scheduler.advance(1.0);
    EXPECT_EQ(log, "parnbr");
    EXPECT_EQ(scheduler.activeRepeatingCount(), 0u);
}

TEST(ManualScheduler, InvalidatingInsideItsOwnTickStopsTheTimer)
{
    platform::ManualScheduler scheduler;
    int ticks = 0;
    std::unique_ptr<platform::RepeatingTimer> timer;
    timer = scheduler.repeating(0.1, 0, [&] {
        if (++ticks == 2) {
            timer->invalidate();
        }
    });
    scheduler.advance(1.0);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->isValid());
}
