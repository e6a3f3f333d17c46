// A stopped, hung or killed switcher never keeps the keyboard: the switch road runs in a
// process of its own, the tests stop it (SIGSTOP), stop or kill its key guard, and type into
// a fixture window meanwhile.
#include <ChildProcess.h>
#include <FixtureClient.h>
#include <KeyGuardLookup.h>
#include <Freezer.h>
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
using pellix::testing::Freezer;
using pellix::testing::isStopped;
using pellix::testing::keyGuardOf;
using pellix::testing::Tracer;
using pellix::testing::waitUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, f5 = 0xffc2, letterA = 'a', letterB = 'b';

bool isGone(pid_t pid)
{
    const auto stat = platform::readProcessStat(pid);
    return !stat || stat->exited;
}

enum class GuardStop { signal, tracer, freezer };

class SwitchRoadStopDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A loaded machine may keep the window manager busy for a while.
        other = FixtureClient::start({"--class", "Other", "--title", "Other"}, 30s);
        ASSERT_TRUE(other);
        window = FixtureClient::start({"--class", "Keys", "--title", "Keys"}, 30s);
        ASSERT_TRUE(window);
        target = window->windows().front();
        host = ChildProcess::start(PELLIX_SWITCH_ROAD_HOST, {});
        ASSERT_TRUE(host);
        ASSERT_TRUE(host->waitForLine("ready", 10s));
        focusTarget();
    }

    void stopHost()
    {
        host->signal(SIGSTOP);
        ASSERT_TRUE(waitUntil([&] { return isStopped(host->pid()); }));
    }

    // The window has received these key presses, in this order, among its others from
    // its line number from on; otherwise what both windows saw is part of the failure.
    testing::AssertionResult windowReceives(const std::vector<xcb_keysym_t>& keys, std::size_t from = 0)
    {
        std::vector<std::string> expected;
        for (const xcb_keysym_t key : keys)
            expected.push_back("key " + std::to_string(target) + " " + std::to_string(keyboard.keycode(key)));
        const bool received = waitUntil(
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
        if (received)
            return testing::AssertionSuccess();
        const auto lines = window->lines();
        const std::vector<std::string> seen(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                            lines.end());
        return testing::AssertionFailure() << "the typing window " << target << " saw, from line " << from << ":\n"
                                           << pellix::testing::printedLines(seen) << "the other window saw:\n"
                                           << other->printed();
    }

    std::ptrdiff_t countLines(const std::string& line) const
    {
        const auto lines = window->lines();
        return std::count(lines.begin(), lines.end(), line);
    }

    void expectGuardReplaced(GuardStop stop, bool inSession);

    // A guard other than this one runs for the switcher.
    bool guardReplaced(pid_t old)
    {
        return waitUntil([&] { return keyGuardOf(host->pid(), old) != 0; });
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
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    // Super+Tab and the release bring an application to the front, and the window manager
    // gives it the focus. Just after the switcher runs again its tap may still be
    // taking its grabs: the keys then go on to the window, and the user tries once more.
    void expectSwitching()
    {
        const std::size_t before = hostLinesStartingWith("activate ");
        EXPECT_TRUE(waitUntil(
            [&] {
                keyboard.press(superL);
                keyboard.type(tab);
                keyboard.release(superL);
                return waitUntil([&] { return hostLinesStartingWith("activate ") > before; }, 3s);
            },
            10s));
        // Whichever of the two it chose (the window manager may not have told it yet that
        // the typing window was given the focus), that one gets the focus.
        const auto lines = host->lines();
        const auto chosen = std::find_if(lines.rbegin(), lines.rend(),
                                         [](const std::string& line) { return line.rfind("activate ", 0) == 0; });
        ASSERT_NE(chosen, lines.rend());
        const xcb_window_t front =
            *chosen == "activate " + std::to_string(other->pid()) ? other->windows().front() : target;
        EXPECT_TRUE(waitUntil([&] { return focused() == front; })) << "the chosen application never got the focus";
        // A switch of earlier keys may have been the one seen; the next step starts once
        // every session is over.
        EXPECT_TRUE(waitUntil([&] {
            return hostLinesStartingWith("session open") == hostLinesStartingWith("session closed");
        })) << hostPrinted();
    }

    xcb_window_t focused()
    {
        const auto reply =
            xcb_get_input_focus_reply(keyboard.connection(), xcb_get_input_focus(keyboard.connection()), nullptr);
        const xcb_window_t window = reply ? reply->focus : 0;
        std::free(reply);
        return window;
    }

    // Gives the typing window the focus, and waits until it has it and the window manager
    // has seen that (it names it the active window): whatever focus change the window
    // manager still had in hand (a window mapped, an activation asked for) is done then.
    // A switch the keys of an earlier step made may still be on its way to the window
    // manager (a guard replaced quickly enough catches the user's own Super+Tab): the focus
    // is given again when it moves, as the user would click again, until no session is open.
    void focusTarget()
    {
        const xcb_atom_t active = pellix::testing::internAtom(keyboard.connection(), "_NET_ACTIVE_WINDOW");
        keyboard.focus(target);
        ASSERT_TRUE(waitUntil([&] {
            if (focused() != target)
                keyboard.focus(target);
            return focused() == target &&
                   pellix::testing::readCardinal(keyboard.connection(), keyboard.root(), active) == target &&
                   hostLinesStartingWith("session open") == hostLinesStartingWith("session closed");
        })) << "the typing window never got the focus; the switcher printed:"
            << hostPrinted();
    }

    std::string hostPrinted() const { return "\n" + pellix::testing::printedLines(host->lines()); }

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
        focusTarget();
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
    keyboard.type(letterB);
    EXPECT_TRUE(windowReceives({tab, tab, tab, tab, tab, tab, tab, tab, letterA, letterB}));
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
    EXPECT_TRUE(guardReplaced(guard));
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

// The guard stopped by a signal (the kernel tells the switcher), by a tracer (only the
// keys it no longer asks about tell) or frozen with its cgroup (neither stopped nor
// answering): whether idle or in a session, the key held for it and the one typed behind
// reach the window within 300 ms (the held key may be lost with the guard; the one behind
// must arrive), the guard is replaced, an open session ends without choosing, and
// switching works afterwards.
void SwitchRoadStopDesktopTest::expectGuardReplaced(GuardStop stop, bool inSession)
{
    focusTarget();
    const std::size_t activated = hostLinesStartingWith("activate ");
    const std::size_t closed = hostLinesStartingWith("session closed");
    if (inSession)
        openSession();
    const pid_t guard = keyGuardOf(host->pid());
    ASSERT_GT(guard, 0);
    std::optional<Tracer> tracer;
    std::optional<Freezer> freezer;
    switch (stop) {
    case GuardStop::signal:
        kill(guard, SIGSTOP);
        break;
    case GuardStop::tracer:
        ASSERT_TRUE(tracer.emplace(guard).attached());
        break;
    case GuardStop::freezer:
        ASSERT_TRUE(freezer.emplace(guard).frozen());
        break;
    }
    const std::string behind = "key " + std::to_string(target) + " " + std::to_string(keyboard.keycode(f5));
    const std::ptrdiff_t before = countLines(behind);
    const auto sent = Clock::now();
    if (!inSession)
        keyboard.press(superL);
    // Held for the stopped guard, unless the switcher has replaced it already: idle Tab
    // with Super, in a session any key.
    keyboard.type(inSession ? f5 : tab);
    keyboard.type(f5);
    const bool arrived = waitUntil([&] { return countLines(behind) > before; });
    ASSERT_TRUE(arrived) << "no key reached the window";
    const double heldMs = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    EXPECT_LT(heldMs, 300.0);
    keyboard.release(superL);
    EXPECT_TRUE(guardReplaced(guard));
    if (inSession) {
        EXPECT_TRUE(waitUntil([&] { return hostLinesStartingWith("session closed") > closed; }));
    }
    tracer.reset();
    freezer.reset();
    expectSwitching();
    // In a session only the switch made afterwards activates. Idle, a guard replaced before
    // the Tab reached it (at once when the kernel told; under load the X server may deliver
    // the Tab after the replacement in the other cases too) catches that Super+Tab: a switch
    // of the user's own.
    if (inSession) {
        EXPECT_EQ(hostLinesStartingWith("activate "), activated + 1);
    } else {
        EXPECT_GE(hostLinesStartingWith("activate "), activated + 1);
        EXPECT_LE(hostLinesStartingWith("activate "), activated + 2) << hostPrinted();
    }
}

TEST_F(SwitchRoadStopDesktopTest, AStoppedGuardIsReplacedAndNeverHoldsTheKeyboard)
{
    for (const GuardStop stop : {GuardStop::signal, GuardStop::tracer}) {
        for (const bool inSession : {false, true}) {
            SCOPED_TRACE(std::string(stop == GuardStop::signal ? "SIGSTOP" : "tracer") +
                         (inSession ? ", in a session" : ", idle"));
            expectGuardReplaced(stop, inSession);
        }
    }
}

TEST_F(SwitchRoadStopDesktopTest, AFrozenGuardIsReplacedAndNeverHoldsTheKeyboard)
{
    if (!Freezer::available())
        GTEST_SKIP() << "this system lets no test freeze a process (cgroup v1 freezer)";
    for (const bool inSession : {false, true}) {
        SCOPED_TRACE(inSession ? "in a session" : "idle");
        expectGuardReplaced(GuardStop::freezer, inSession);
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
