/*
 * Checks how an application's windows are brought back when it is chosen: which minimised window
 * is picked, what is done to it and which result is reported. The fake window access answers from
 * scripted values and records each write, so a test can compare both the answers and the exact
 * order of changes. Requests go to the restorer, their work runs on a queue, and the result
 * reaches the callback once the scheduler's posted tasks are run. Most cases use an inline queue
 * to stay on one thread; the last one uses the restorer's own worker.
 */
#include <ZintorCore/ApplicationWindowRestorer.h>
#include <ZintorCore/WindowCandidate.h>

#include <platform/simulated/ManualScheduler.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::WindowId;
using platform::WindowRole;
using ZintorCore::ApplicationWindowRestorer;
using ZintorCore::WindowCandidate;
using Result = ApplicationWindowRestorer::Result;

TEST(WindowCandidateTest, RestorationTarget)
{
    struct Case {
        const char* name;
        std::vector<WindowCandidate> candidates;
        std::optional<int> expected;
    };
    // Each candidate holds its window index, then whether it is minimised, focused and main. One
    // window that is not minimised means there is nothing to restore, even if a focused one is.
    // Otherwise focused wins over main, and main over the first in the list. The answer is the
    // stored index and not the position: the fifth case has its match in second place but yields
    // 3.
    const std::vector<Case> cases = {
        {"empty", {}, std::nullopt},
        {"one shown", {{0, false, false, false}}, std::nullopt},
        {"shown after minimised", {{0, true, true, false}, {1, false, false, false}}, std::nullopt},
        {"focused before main", {{0, true, false, false}, {1, true, true, false}, {2, true, false, true}}, 1},
        {"main without focused", {{0, true, false, false}, {3, true, false, true}}, 3},
        {"first otherwise", {{2, true, false, false}, {5, true, false, false}}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowCandidate::restorationTarget(c.candidates), c.expected) << c.name;
}

// Windows as a test scripts them; std::nullopt everywhere means "unreadable".
class FakeWindowAccess final : public platform::WindowAccess {
public:
    // Starts as a readable list with no windows, which is a different state from an unreadable
    // one.
    std::optional<std::vector<WindowId>> list = std::vector<WindowId>{};
    std::optional<WindowId> focused;
    std::optional<WindowId> main;
    std::map<WindowId, std::optional<WindowRole>> roles;
    std::map<WindowId, std::optional<bool>> minimized;
    bool refusesUnminimize = false;
    std::function<void()> duringUnminimize;
    std::vector<std::string> writes;

    std::optional<std::vector<WindowId>> windows(pid_t) override { return list; }
    std::optional<WindowId> focusedWindow(pid_t) override { return focused; }
    std::optional<WindowId> mainWindow(pid_t) override { return main; }
    std::optional<WindowRole> role(WindowId w) override
    {
        auto it = roles.find(w);
        // A window without an entry counts as an ordinary application window. An entry holding
        // nullopt makes the role unreadable, so the two must not be merged.
        return it == roles.end() ? std::optional(WindowRole::application) : it->second;
    }
    std::optional<bool> isMinimized(WindowId w) override
    {
        auto it = minimized.find(w);
        // A window without an entry is shown; as with roles, a stored nullopt means unreadable.
        return it == minimized.end() ? std::optional(false) : it->second;
    }
    bool unminimize(WindowId w) override
    {
        // Recorded before the hook and the refusal, so an attempt that is cancelled or refused
        // still appears in the list.
        writes.push_back("unminimize " + std::to_string(w));
        if (duringUnminimize)
            duringUnminimize();
        return !refusesUnminimize;
    }
    void raise(WindowId w) override { writes.push_back("raise " + std::to_string(w)); }
};

class WindowRestorerTest : public testing::Test {
protected:
    std::vector<Result> restore()
    {
        // Collects into a vector so that a missing or repeated answer shows up. The callback
        // refers to this local, so posted tasks must run before the return.
        std::vector<Result> answers;
        restorer.restoreIfNeeded(42, [&answers](Result r) { answers.push_back(r); });
        scheduler.runPosted();
        return answers;
    }

    FakeWindowAccess access;
    platform::ManualScheduler scheduler;
    // Declared last, so it is destroyed before the access and scheduler it was given.
    ApplicationWindowRestorer restorer{access, scheduler, platform::makeInlineQueue()};
};

TEST_F(WindowRestorerTest, ReopenWhenNothingCanBeShown)
{
    EXPECT_EQ(restore(), std::vector{Result::reopen}) << "no windows";

    access.list = std::vector<WindowId>{1, 2};
    access.roles = {{1, WindowRole::desktop}, {2, WindowRole::dock}};
    EXPECT_EQ(restore(), std::vector{Result::reopen}) << "only background windows";

    // An unreadable list counts as having no windows, whereas unreadable minimised states below
    // give ready.
    access.list = std::nullopt;
    EXPECT_EQ(restore(), std::vector{Result::reopen}) << "unreadable list";
    EXPECT_TRUE(access.writes.empty());
}

TEST_F(WindowRestorerTest, ShownWindowIsLeftAlone)
{
    access.list = std::vector<WindowId>{7};
    EXPECT_EQ(restore(), std::vector{Result::ready});
    EXPECT_TRUE(access.writes.empty());
}

TEST_F(WindowRestorerTest, AllMinimisedStatesUnreadableIsReady)
{
    access.list = std::vector<WindowId>{1, 2};
    access.minimized = {{1, std::nullopt}, {2, std::nullopt}};
    // The windows exist but none yields a candidate, so there is no target to restore, and the
    // application is not asked to reopen.
    EXPECT_EQ(restore(), std::vector{Result::ready});
    EXPECT_TRUE(access.writes.empty());
}

TEST_F(WindowRestorerTest, RestoresByIndexInFilteredListAcrossSkippedWindows)
{
    // A dock window is filtered out; 11 (unreadable role) stays; 12 (unreadable state) gives
    // no candidate, so the focused 13 is candidate 1 of the list yet index 2 of the windows.
    access.list = std::vector<WindowId>{10, 11, 12, 13};
    access.roles = {{10, WindowRole::dock}, {11, std::nullopt}};
    access.minimized = {{11, true}, {12, std::nullopt}, {13, true}};
    access.focused = 13;
    EXPECT_EQ(restore(), std::vector{Result::ready});
    // The filtered windows are 11, 12 and 13, so index 2 gives 13; using the candidate position 1
    // would touch 12 instead. The window has to leave the minimised state before it is raised.
    EXPECT_EQ(access.writes, (std::vector<std::string>{"unminimize 13", "raise 13"}));
}

TEST_F(WindowRestorerTest, RefusedUnminimiseFailsWithoutRaise)
{
    access.list = std::vector<WindowId>{1};
    access.minimized = {{1, true}};
    access.refusesUnminimize = true;
    EXPECT_EQ(restore(), std::vector{Result::failed});
    EXPECT_EQ(access.writes, std::vector<std::string>{"unminimize 1"});
}

TEST_F(WindowRestorerTest, CancelDuringWriteSilencesTheAnswer)
{
    access.list = std::vector<WindowId>{1};
    access.minimized = {{1, true}};
    // Cancels from inside the write, so the request must be checked again afterwards: no raise
    // follows and no answer is delivered.
    access.duringUnminimize = [this] { restorer.cancel(); };
    EXPECT_TRUE(restore().empty());
    EXPECT_EQ(access.writes, std::vector<std::string>{"unminimize 1"});
}

TEST_F(WindowRestorerTest, OnlyTheLatestRequestAnswers)
{
    std::vector<std::string> answers;
    access.list = std::vector<WindowId>{1};
    restorer.restoreIfNeeded(1, [&answers](Result) { answers.push_back("first"); });
    // The fake ignores the process id, so both requests see the same windows and only the callback
    // tells them apart.
    restorer.restoreIfNeeded(2, [&answers](Result) { answers.push_back("second"); });
    scheduler.runPosted();
    EXPECT_EQ(answers, std::vector<std::string>{"second"});
}

TEST(WindowRestorerWorkerTest, InspectsOnItsNamedThreadAndAnswersThroughTheScheduler)
{
    FakeWindowAccess access;
    access.list = std::vector<WindowId>{1};
    access.minimized = {{1, true}};
    std::string threadName;
    access.duringUnminimize = [&threadName] {
        // Linux limits thread names to 16 bytes with the terminator; the expected name has 14
        // characters and fits.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
    };
    platform::ManualScheduler scheduler;
    // With no queue passed, the work runs on the restorer's own thread. The objects it uses are
    // declared earlier and so outlive it.
    ApplicationWindowRestorer restorer(access, scheduler);
    std::optional<Result> answer;
    restorer.restoreIfNeeded(5, [&answer](Result r) { answer = r; });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The worker posts its answer from another thread, so the test waits for it to appear. After
    // five seconds it gives up, and the empty answer fails the check below instead of hanging the
    // run.
    while (scheduler.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    scheduler.runPosted();
    EXPECT_EQ(answer, Result::ready);
    EXPECT_EQ(threadName, "zintor-restore");
}

}  // namespace
