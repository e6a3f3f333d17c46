// A stopped, hung or killed switcher never keeps the keyboard: the switch road runs in a
// process of its own, the tests stop it (SIGSTOP), stop or kill its key guard, and type into
// a fixture window meanwhile.
#include <ChildProcess.h>
#include <FixtureClient.h>
#include <KeyGuardLookup.h>
#include <Tracer.h>
#include <XTestKeyboard.h>

#include <platform/ProcessStat.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using pellix::testing::ChildProcess;
using pellix::testing::FixtureClient;
using pellix::testing::Tracer;
using pellix::testing::isStopped;
using pellix::testing::keyGuardOf;
using pellix::testing::waitUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, f5 = 0xffc2, letterA = 'a', letterB = 'b';

bool isGone(pid_t pid)
{
    const auto stat = platform::readProcessStat(pid);
    return !stat || stat->exited;
}

enum class GuardStop { signal, tracer };

class SwitchRoadStopDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        other = FixtureClient::start({"--class", "Other", "--title", "Other"});
        ASSERT_TRUE(other);
        window = FixtureClient::start({"--class", "Keys", "--title", "Keys"});
        ASSERT_TRUE(window);
        target = window->windows().front();
        keyboard.focus(target);
        ASSERT_TRUE(window->waitForLine("focus-in " + std::to_string(target)));
        host = ChildProcess::start(PELLIX_SWITCH_ROAD_HOST, {});
        ASSERT_TRUE(host);
        ASSERT_TRUE(host->waitForLine("ready", 10s));
    }

    void stopHost()
    {
        host->signal(SIGSTOP);
        ASSERT_TRUE(waitUntil([&] { return isStopped(host->pid()); }));
    }

    // The window has received these key presses, in this order, among its others from
    // its line number from on.
    bool windowReceives(const std::vector<xcb_keysym_t>& keys, std::size_t from = 0)
    {
        std::vector<std::string> expected;
        for (const xcb_keysym_t key : keys)
            expected.push_back("key " + std::to_string(target) + " " + std::to_string(keyboard.keycode(key)));
        return waitUntil(
            [&] {
                const auto lines = window->lines();
                auto next = lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size()));
                for (const auto& line : expected) {
                    next = std::find(next, lines.end(), line);
                    if (next == lines.end())
                        return false;
                    ++next;
                }
                return true;
            },
            // Each key may wait out the guard's quarter second; a busy machine adds to it.
            10s);
    }

    // Milliseconds from sending the key until the window has it; none within 5 s.
    std::optional<double> timeKey(xcb_keysym_t key)
    {
        const std::string line = "key " + std::to_string(target) + " " + std::to_string(keyboard.keycode(key));
        const auto count = [&] {
            const auto lines = window->lines();
            return std::count(lines.begin(), lines.end(), line);
        };
        const auto before = count();
        const auto sent = Clock::now();
        keyboard.type(key);
        if (!waitUntil([&] { return count() > before; }))
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    }

    // A guard other than this one runs for the switcher.
    bool guardReplaced(pid_t old)
    {
        return waitUntil([&] {
            const pid_t next = keyGuardOf(host->pid());
            return next != 0 && next != old;
        });
    }

    void openSession()
    {
        const std::size_t opened = hostLinesStartingWith("session open");
        keyboard.press(superL);
        keyboard.type(tab);
        ASSERT_TRUE(waitUntil([&] { return hostLinesStartingWith("session open") > opened; }));
    }

    std::size_t hostLinesStartingWith(const std::string& prefix) const
    {
        const auto lines = host->lines();
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    // Super+Tab and the release bring another application to the front. Just after the
    // switcher runs again its tap may still be taking its grabs: the keys then go on to
    // the window, and the user tries once more.
    void expectSwitching()
    {
        const std::size_t before = hostLinesStartingWith("activate ");
        EXPECT_TRUE(waitUntil(
            [&] {
                keyboard.press(superL);
                keyboard.type(tab);
                keyboard.release(superL);
                return waitUntil([&] { return hostLinesStartingWith("activate ") > before; }, 1s);
            },
            5s));
    }

    pellix::testing::XTestKeyboard keyboard;
    std::unique_ptr<FixtureClient> other;
    std::unique_ptr<FixtureClient> window;
    xcb_window_t target = 0;
    std::unique_ptr<ChildProcess> host;
};

TEST_F(SwitchRoadStopDesktopTest, AStoppedSwitcherLetsEveryKeyThroughAndActsOnNoneOfThem)
{
    stopHost();
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type(letterA);
    keyboard.type(letterB);
    keyboard.release(superL);
    EXPECT_TRUE(windowReceives({superL, tab, letterA, letterB}));
    EXPECT_TRUE(isStopped(host->pid()));

    host->signal(SIGCONT);
    expectSwitching();
    // The Tab that went by while it was stopped opened nothing.
    EXPECT_EQ(hostLinesStartingWith("session open"), 1u);
}

TEST_F(SwitchRoadStopDesktopTest, AStoppedSwitcherInASessionLetsTheKeysThroughAndCancelsTheSessionOnceBack)
{
    // Each round also starts typing as the switcher comes back, while its tap takes the
    // keyboard again: that must never leave the keyboard frozen.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        keyboard.focus(target);
        const std::size_t closed = hostLinesStartingWith("session closed");
        const std::size_t activated = hostLinesStartingWith("activate ");
        openSession();
        stopHost();
        const std::size_t before = window->lines().size();
        keyboard.type(f5);
        keyboard.type(letterA);
        keyboard.release(superL);
        EXPECT_TRUE(windowReceives({f5, letterA}, before));
        EXPECT_TRUE(isStopped(host->pid()));

        // Back, it learns that its keys went by undecided: the session ends as Escape ends
        // it, and the Super release it missed chooses nothing.
        host->signal(SIGCONT);
        EXPECT_TRUE(waitUntil([&] { return hostLinesStartingWith("session closed") > closed; }));
        expectSwitching();
        EXPECT_EQ(hostLinesStartingWith("activate "), activated + 1) << "only the switch made afterwards activates";
    }
}

TEST_F(SwitchRoadStopDesktopTest, SuperTabsQueuedBehindAnUnansweredOneNeverFreezeTheKeyboardAgain)
{
    stopHost();
    keyboard.press(superL);
    for (int i = 0; i < 8; ++i)
        keyboard.type(tab);
    keyboard.type(letterA);
    keyboard.release(superL);
    EXPECT_TRUE(windowReceives({tab, tab, tab, tab, tab, tab, tab, tab, letterA}));
    EXPECT_TRUE(isStopped(host->pid()));
    host->signal(SIGCONT);
    expectSwitching();
}

TEST_F(SwitchRoadStopDesktopTest, AKilledGuardLeavesTheKeyboardFreeAndComesBack)
{
    const pid_t guard = keyGuardOf(host->pid());
    ASSERT_GT(guard, 0);
    kill(guard, SIGKILL);
    keyboard.type(letterA);
    EXPECT_TRUE(windowReceives({letterA}));
    EXPECT_TRUE(waitUntil([&] {
        const pid_t next = keyGuardOf(host->pid());
        return next != 0 && next != guard;
    }));
    expectSwitching();
}

TEST_F(SwitchRoadStopDesktopTest, AGuardKilledInASessionCancelsIt)
{
    openSession();
    const std::size_t closed = hostLinesStartingWith("session closed");
    const std::size_t activated = hostLinesStartingWith("activate ");
    const pid_t guard = keyGuardOf(host->pid());
    ASSERT_GT(guard, 0);
    kill(guard, SIGKILL);
    // A key the dying guard caught goes with it; once another guard runs, the first one's
    // grabs are gone, and with the session ended nothing holds the keyboard.
    EXPECT_TRUE(guardReplaced(guard));
    EXPECT_TRUE(waitUntil([&] { return hostLinesStartingWith("session closed") > closed; }));
    const std::size_t before = window->lines().size();
    keyboard.type(f5);
    EXPECT_TRUE(windowReceives({f5}, before));
    keyboard.release(superL);
    expectSwitching();
    EXPECT_EQ(hostLinesStartingWith("activate "), activated + 1);
}

// The guard stopped by a signal (the kernel tells the switcher) or by a tracer (only the
// keys it no longer asks about tell): whether idle or in a session, the next key held for
// it reaches the window within 300 ms, the guard is replaced, an open session ends without
// choosing, and switching works afterwards. The key the stopped guard itself held may be
// lost with it; the one typed after it must arrive.
TEST_F(SwitchRoadStopDesktopTest, AStoppedGuardIsReplacedAndNeverHoldsTheKeyboard)
{
    struct Case {
        GuardStop stop;
        bool inSession;
    };
    for (const Case& test : {Case{GuardStop::signal, false}, Case{GuardStop::signal, true},
             Case{GuardStop::tracer, false}, Case{GuardStop::tracer, true}}) {
        SCOPED_TRACE(std::string(test.stop == GuardStop::signal ? "SIGSTOP" : "tracer")
            + (test.inSession ? ", in a session" : ", idle"));
        keyboard.focus(target);
        const std::size_t activated = hostLinesStartingWith("activate ");
        const std::size_t closed = hostLinesStartingWith("session closed");
        if (test.inSession)
            openSession();
        const pid_t guard = keyGuardOf(host->pid());
        ASSERT_GT(guard, 0);
        std::optional<Tracer> tracer;
        if (test.stop == GuardStop::signal) {
            kill(guard, SIGSTOP);
        } else {
            tracer.emplace(guard);
            ASSERT_TRUE(tracer->attached());
        }
        if (!test.inSession) {
            keyboard.press(superL);
            // Held for the stopped guard, unless the switcher has replaced it already.
            keyboard.type(tab);
        } else {
            // Held for the stopped guard, unless the switcher has replaced it already.
            keyboard.type(f5);
        }
        const std::optional<double> held = timeKey(f5);
        ASSERT_TRUE(held) << "the key never reached the window";
        EXPECT_LT(*held, 300.0);
        keyboard.release(superL);
        EXPECT_TRUE(guardReplaced(guard));
        if (test.inSession) {
            EXPECT_TRUE(waitUntil([&] { return hostLinesStartingWith("session closed") > closed; }));
        }
        tracer.reset();
        expectSwitching();
        // A session opened by the replaced guard idle is a switch of the user's own.
        if (test.inSession || test.stop == GuardStop::tracer) {
            EXPECT_EQ(hostLinesStartingWith("activate "), activated + 1);
        }
    }
}

TEST_F(SwitchRoadStopDesktopTest, AKilledSwitcherLeavesNoGuardBehind)
{
    const pid_t guard = keyGuardOf(host->pid());
    ASSERT_GT(guard, 0);
    host->signal(SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return isGone(guard); }));
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    EXPECT_TRUE(windowReceives({superL, tab}));
}

}  // namespace
