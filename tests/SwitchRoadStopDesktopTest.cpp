// A stopped, hung or killed switcher never keeps the keyboard: the switch road runs in a
// process of its own, the tests stop it (SIGSTOP) or kill its key guard, and type into a
// fixture window meanwhile.
#include <ChildProcess.h>
#include <FixtureClient.h>
#include <XTestKeyboard.h>

#include <platform/ProcessStat.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pellix::testing::ChildProcess;
using pellix::testing::FixtureClient;
using pellix::testing::waitUntil;
using namespace std::chrono_literals;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, f5 = 0xffc2, letterA = 'a', letterB = 'b';

bool isStopped(pid_t pid)
{
    const auto stat = platform::readProcessStat(pid);
    return stat && stat->stopped;
}

bool isGone(pid_t pid)
{
    const auto stat = platform::readProcessStat(pid);
    return !stat || stat->exited;
}

// The live key guard the process started; 0 when there is none.
pid_t guardOf(pid_t parent)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        const auto stat = platform::readProcessStat(pid);
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (stat && !stat->exited && stat->parent == parent && name.rfind("pellix-key", 0) == 0)
            return pid;
    }
    return 0;
}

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

TEST_F(SwitchRoadStopDesktopTest, AStoppedSwitcherInASessionLetsTheKeysThroughAndEndsTheSessionOnceBack)
{
    // Each round also starts typing as the switcher comes back, while its tap takes the
    // keyboard again: that must never leave the keyboard frozen.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        keyboard.focus(target);
        const std::size_t opened = hostLinesStartingWith("session open");
        const std::size_t closed = hostLinesStartingWith("session closed");
        keyboard.press(superL);
        keyboard.type(tab);
        ASSERT_TRUE(waitUntil([&] { return hostLinesStartingWith("session open") > opened; }));
        stopHost();
        const std::size_t before = window->lines().size();
        keyboard.type(f5);
        keyboard.type(letterA);
        keyboard.release(superL);
        EXPECT_TRUE(windowReceives({f5, letterA}, before));
        EXPECT_TRUE(isStopped(host->pid()));

        // Back, it learns that Super went up meanwhile: the session ends with its choice.
        host->signal(SIGCONT);
        EXPECT_TRUE(waitUntil([&] { return hostLinesStartingWith("session closed") > closed; }));
        expectSwitching();
    }
    EXPECT_TRUE(host->waitForLine("activate " + std::to_string(other->pid())));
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
    const pid_t guard = guardOf(host->pid());
    ASSERT_GT(guard, 0);
    kill(guard, SIGKILL);
    keyboard.type(letterA);
    EXPECT_TRUE(windowReceives({letterA}));
    EXPECT_TRUE(waitUntil([&] {
        const pid_t next = guardOf(host->pid());
        return next != 0 && next != guard;
    }));
    expectSwitching();
}

TEST_F(SwitchRoadStopDesktopTest, AKilledSwitcherLeavesNoGuardBehind)
{
    const pid_t guard = guardOf(host->pid());
    ASSERT_GT(guard, 0);
    host->signal(SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return isGone(guard); }));
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    EXPECT_TRUE(windowReceives({superL, tab}));
}

}  // namespace
