/*
 * Drives the activation coordinator against a simulated desktop in virtual time, checking both the
 * reported outcome and the sequence of desktop calls behind it. The fixture feeds the scheduler's
 * clock to the desktop, so recorded calls carry virtual times that timeline() turns into text.
 * Tests shape the simulated application first, start a request, then let posted work or virtual
 * time run and look at the collected results. Some edits happen inside the desktop's open
 * callback, which is how an application comes forward, or goes away, in the middle of a request.
 */
#include <ZintorCore/ApplicationActivationCoordinator.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/simulated/SimulatedDesktop.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ZintorCore::ApplicationActivationCoordinator;
using ZintorCore::ApplicationActivationFailure;
using ZintorCore::ApplicationActivationResult;
using Failure = ApplicationActivationFailure;

constexpr pid_t appPid = 200;

platform::SimulatedApplication applicationWithOneWindow(pid_t pid)
{
    platform::SimulatedApplication app;
    app.pid = pid;
    app.windows = std::vector<platform::SimulatedWindow>{{.id = 1}};
    return app;
}

class ActivationCoordinatorTest : public testing::Test {
protected:
    ActivationCoordinatorTest()
    {
        // Calls are stamped with the scheduler's time; without this the timelines could not be
        // compared with the polling steps.
        desktop.setClock([this] { return scheduler.now(); });
        auto app = applicationWithOneWindow(appPid);
        // With a locator the coordinator can fall back to opening the application; tests of the
        // path without a fallback reset it.
        app.bundleLocator = "/usr/share/applications/b.desktop";
        desktop.add(app);
    }

    void change(const std::function<void(platform::SimulatedApplication&)>& edit) { desktop.update(appPid, edit); }

    void start(pid_t pid, int attempts)
    {
        coordinator.activate(pid, attempts, [this](ApplicationActivationResult result) { results.push_back(result); });
    }

    // Runs the whole request out in virtual time.
    void runOut() { scheduler.advance(5.0); }

    // "0.3 activate", times rounded to the poll interval.
    std::vector<std::string> timeline() const
    {
        std::vector<std::string> lines;
        for (const auto& call : desktop.calls()) {
            char line[64];
            // Repeated additions of 0.1 drift, so a time such as 0.30000000000000004 is rounded to
            // 3 tenths and printed as 0.3.
            std::snprintf(line, sizeof line, "%.1f %s", std::round(call.time * 10) / 10, call.what.c_str());
            lines.push_back(line);
        }
        return lines;
    }

    int count(const std::string& what) const
    {
        int n = 0;
        for (const auto& call : desktop.calls())
            n += call.what == what;
        return n;
    }

    // Nullopt means success. An empty list gives nullopt as well, but the size check has then
    // already failed the test.
    std::optional<Failure> onlyOutcome() const
    {
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? std::nullopt : results.front().failure;
    }

    platform::ManualScheduler scheduler;
    platform::SimulatedDesktop desktop;
    // Declared after the scheduler and the desktop it is built on, so it is destroyed before them.
    ApplicationActivationCoordinator coordinator{desktop.workspace(), scheduler, desktop.windowAccess(),
                                                 platform::makeInlineQueue()};
    std::vector<ApplicationActivationResult> results;
};

TEST_F(ActivationCoordinatorTest, UnknownOrTerminatedApplicationIsUnavailableAtOnce)
{
    // No application with this pid was added. The answer comes before activate returns, so no
    // scheduler run is needed.
    start(999, 5);
    ASSERT_EQ(results.size(), 1u) << "delivered inside activate";
    EXPECT_EQ(results[0].failure, Failure::unavailable);

    change([](auto& app) { app.terminated = true; });
    start(appPid, 5);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].failure, Failure::unavailable);
    // Neither request may leave a timer behind or have touched the desktop.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(desktop.calls().empty());
}

TEST_F(ActivationCoordinatorTest, RefusedWithoutLocatorIsRejectedAtOnce)
{
    // Without a locator there is nothing to open instead, so the refusal is final and is reported
    // inside activate.
    change([](auto& app) {
        app.refusesActivation = true;
        app.bundleLocator.reset();
    });
    start(appPid, 5);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].failure, Failure::requestRejected);
    EXPECT_EQ(timeline(), std::vector<std::string>{"0.0 activate"});
}

TEST_F(ActivationCoordinatorTest, RefusedWithLocatorOpensThroughTheWorkspace)
{
    change([](auto& app) { app.refusesActivation = true; });
    // The open itself brings the application forward, so the first check after it succeeds, still
    // at 0.0.
    desktop.setOnOpen([this](pid_t) { change([](auto& app) { app.active = true; }); });
    start(appPid, 5);
    // With a fallback to try, the outcome is not known when activate returns.
    EXPECT_TRUE(results.empty());
    runOut();
    EXPECT_EQ(onlyOutcome(), std::nullopt);
    // A refused request goes straight to the open: there is no isActive check between the two.
    EXPECT_EQ(timeline(), (std::vector<std::string>{"0.0 activate", "0.0 open", "0.0 isActive"}));
    EXPECT_EQ(results[0].application->processIdentifier(), appPid);
}

TEST_F(ActivationCoordinatorTest, RefusedAndOpenFailsIsRejected)
{
    change([](auto& app) { app.refusesActivation = true; });
    // When both the request and the open fail, the refusal is what gets reported; reopenFailed
    // belongs to applications that have no window.
    desktop.setOpenError("no window");
    start(appPid, 5);
    runOut();
    EXPECT_EQ(onlyOutcome(), Failure::requestRejected);
}

TEST_F(ActivationCoordinatorTest, HiddenApplicationIsUnhiddenAndAlreadyActiveSucceedsAtOnce)
{
    change([](auto& app) {
        app.hidden = true;
        app.active = true;
    });
    start(appPid, 5);
    // Running the posted work without moving the clock is enough, as the first check already finds
    // the application active.
    scheduler.runPosted();
    EXPECT_EQ(onlyOutcome(), std::nullopt);
    EXPECT_EQ(timeline(), (std::vector<std::string>{"0.0 unhide", "0.0 activate", "0.0 isActive"}));
    // Success must end the polling, leaving nothing scheduled.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ActivationCoordinatorTest, NeverActiveTimesOutAfterOneFallback)
{
    start(appPid, 5);
    runOut();
    EXPECT_EQ(onlyOutcome(), Failure::foregroundTimeout);
    // Five attempts mean six checks, at 0.0 to 0.5, and then the open. A second series of six runs
    // from 0.5 to 1.0. In each series the activation is asked for again just before the fourth
    // check, at 0.3 and 0.8, which makes three activations with the first.
    EXPECT_EQ(timeline(), (std::vector<std::string>{"0.0 activate", "0.0 isActive", "0.1 isActive", "0.2 isActive",
                                                    "0.3 activate", "0.3 isActive", "0.4 isActive", "0.5 isActive",
                                                    "0.5 open", "0.5 isActive", "0.6 isActive", "0.7 isActive",
                                                    "0.8 activate", "0.8 isActive", "0.9 isActive", "1.0 isActive"}));
    EXPECT_EQ(count("activate"), 3);
}

TEST_F(ActivationCoordinatorTest, ActiveOnlyAfterTheFallbackSucceedsWithTheOriginalHandle)
{
    // The application comes forward only through the open at 0.5, so the first check of the second
    // series ends the request.
    desktop.setOnOpen([this](pid_t) { change([](auto& app) { app.active = true; }); });
    start(appPid, 5);
    runOut();
    EXPECT_EQ(onlyOutcome(), std::nullopt);
    EXPECT_EQ(timeline().back(), "0.5 isActive");
    EXPECT_EQ(count("open"), 1);
    EXPECT_EQ(results[0].application->processIdentifier(), appPid);
}

TEST_F(ActivationCoordinatorTest, TerminatedDuringTheSecondSeriesIsUnavailable)
{
    // The open happens at 0.5, so the application ends at 0.65: the check at 0.6 still finds it
    // running and the one at 0.7 is the last.
    desktop.setOnOpen(
        [this](pid_t) { scheduler.after(0.15, [this] { change([](auto& app) { app.terminated = true; }); }); });
    start(appPid, 5);
    runOut();
    EXPECT_EQ(onlyOutcome(), Failure::unavailable);
    EXPECT_EQ(timeline().back(), "0.7 isActive");
}

TEST_F(ActivationCoordinatorTest, FewAttemptsReachTheFallbackSooner)
{
    struct Case {
        int attempts;
        double openedAt;
        int activations;
    };
    // The open comes after as many 0.1 s steps as there are attempts, and a negative number counts
    // as zero. With two attempts or fewer the first series ends before the repeated activation at
    // 0.3 s, so the second activation counted belongs to the series after the open.
    for (const Case c : {Case{0, 0.0, 2}, Case{-1, 0.0, 2}, Case{1, 0.1, 2}, Case{2, 0.2, 2}}) {
        desktop.clearCalls();
        results.clear();
        // All cases share one scheduler whose clock keeps running, so the time of the open is
        // measured from here.
        const double begin = scheduler.now();
        start(appPid, c.attempts);
        runOut();
        EXPECT_EQ(onlyOutcome(), Failure::foregroundTimeout) << c.attempts;
        EXPECT_EQ(count("activate"), c.activations) << c.attempts;
        for (const auto& call : desktop.calls()) {
            if (call.what == "open") {
                EXPECT_NEAR(call.time - begin, c.openedAt, 1e-6) << c.attempts;
            }
        }
        // The loop above would pass without any open at all; this makes sure there was exactly
        // one.
        EXPECT_EQ(count("open"), 1) << c.attempts;
    }
}

TEST_F(ActivationCoordinatorTest, RestorerAnswersDecideTheWindowOutcomes)
{
    // All windows minimised, the window refuses: the restorer's failure is reported.
    change([](auto& app) {
        app.windows = std::vector<platform::SimulatedWindow>{{.id = 1, .minimized = true, .refusesUnminimize = true}};
    });
    // The window outcomes below are all reached by running posted work alone, with no polling time
    // spent.
    start(appPid, 5);
    scheduler.runPosted();
    EXPECT_EQ(onlyOutcome(), Failure::windowRestoreFailed);

    // No window and no locator: nothing to reopen from.
    results.clear();
    change([](auto& app) {
        app.windows = std::vector<platform::SimulatedWindow>{};
        app.bundleLocator.reset();
    });
    start(appPid, 5);
    scheduler.runPosted();
    EXPECT_EQ(onlyOutcome(), Failure::reopenFailed);
    // The call list was not cleared, so this also shows that the failed window restore opened
    // nothing.
    EXPECT_EQ(count("open"), 0);

    // No window, the reopen fails.
    results.clear();
    // Gives the locator back, so that the reopen is attempted and fails by itself.
    change([](auto& app) { app.bundleLocator = "/b.desktop"; });
    desktop.setOpenError("cannot open");
    start(appPid, 5);
    scheduler.runPosted();
    EXPECT_EQ(onlyOutcome(), Failure::reopenFailed);

    // No window, the reopen works and the application comes forward.
    results.clear();
    desktop.setOpenError(std::nullopt);
    desktop.setOnOpen([this](pid_t) { change([](auto& app) { app.active = true; }); });
    start(appPid, 5);
    scheduler.runPosted();
    EXPECT_EQ(onlyOutcome(), std::nullopt);
}

TEST_F(ActivationCoordinatorTest, SupersededAndCancelledRequestsNeverComplete)
{
    std::vector<std::string> done;
    coordinator.activate(appPid, 5, [&done](auto) { done.push_back("first"); });
    // Stops between two checks, at 0.1 and 0.2, so the first request is still polling when the
    // second replaces it.
    scheduler.advance(0.15);
    auto other = applicationWithOneWindow(300);
    other.active = true;
    desktop.add(other);
    coordinator.activate(300, 5, [&done](auto) { done.push_back("second"); });
    runOut();
    EXPECT_EQ(done, std::vector<std::string>{"second"});

    coordinator.activate(appPid, 5, [&done](auto) { done.push_back("cancelled while polling"); });
    scheduler.advance(0.25);
    coordinator.cancel();

    // Holds back the answer to the open, so that the cancel falls between the open and its
    // completion. The answer delivered afterwards must reach nobody.
    desktop.setDefersOpens(true);
    change([](auto& app) { app.refusesActivation = true; });
    coordinator.activate(appPid, 5, [&done](auto) { done.push_back("cancelled during the open"); });
    coordinator.cancel();
    desktop.completePendingOpens();
    runOut();
    EXPECT_EQ(done, std::vector<std::string>{"second"});
}

TEST_F(ActivationCoordinatorTest, CompletionMayCancelOrStartAnotherRequest)
{
    int completions = 0;
    // The unknown pid is answered inside activate, so this callback cancels and starts a new
    // request while the outer call is still on the stack.
    coordinator.activate(999, 5, [&](auto result) {
        ++completions;
        EXPECT_EQ(result.failure, Failure::unavailable);
        coordinator.cancel();
        start(appPid, 0);
    });
    // The application becomes active only after the nested request has started; posted work alone
    // then completes it, even with zero attempts.
    change([](auto& app) { app.active = true; });
    scheduler.runPosted();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(onlyOutcome(), std::nullopt);
}

TEST(ActivationCoordinatorLifetimeTest, ReleasedCoordinatorEndsSilently)
{
    platform::ManualScheduler scheduler;
    platform::SimulatedDesktop desktop;
    desktop.add(applicationWithOneWindow(appPid));
    bool completed = false;
    {
        ApplicationActivationCoordinator coordinator(desktop.workspace(), scheduler, desktop.windowAccess(),
                                                     platform::makeInlineQueue());
        coordinator.activate(appPid, 5, [&completed](auto) { completed = true; });
        // The application never becomes active, so the request is still polling when the block
        // ends and the coordinator is destroyed.
        scheduler.runPosted();
    }
    // Moves past every time at which a check could have run; the scheduler outlives the
    // coordinator, so leftover work would show here.
    scheduler.advance(5.0);
    EXPECT_FALSE(completed);
}

}  // namespace
