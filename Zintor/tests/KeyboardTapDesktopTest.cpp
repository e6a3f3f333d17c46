// The keyboard tap on a real X server: what a focused window receives while the tap runs.
#include <Zintor/KeyboardTap.h>

#include <FixtureClient.h>
#include <XTestKeyboard.h>
#include <platform/KeySource.h>
#include <platform/x11/X11KeyboardLayout.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using pellix::testing::FixtureClient;
using pellix::testing::waitUntil;
using Keyboard = pellix::testing::XTestKeyboard;
using Gesture = ZintorCore::KeyboardGesture;
using Clock = std::chrono::steady_clock;

// Keysyms of the keys the tests type.
constexpr xcb_keysym_t superL = 0xffeb, superR = 0xffec, tab = 0xff09, shiftL = 0xffe1, escape = 0xff1b, f5 = 0xffc2;
constexpr xcb_keysym_t letterA = 'a', letterZ = 'z';

// The main queue of these tests: the test thread runs what the keyboard thread posts.
class MainQueue {
public:
    Zintor::KeyboardTap::MainQueue poster()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    void run()
    {
        while (true) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

class KeyboardTapDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = FixtureClient::start({"--title", "Keys"});
        ASSERT_TRUE(window);
        target = window->windows().front();
        keyboard.focus(target);
        ASSERT_TRUE(window->waitForLine("focus-in " + std::to_string(target)));

        tap = std::make_unique<Zintor::KeyboardTap>(platform::makeKeyEventThread(PELLIX_KEY_GUARD), layout,
                                                    queue.poster());
        tap->onInput = [this](const Gesture::Action& action) {
            inputs.push_back(action);
            // A switcher with something to show: Tab opens, Escape and the release close.
            if (std::holds_alternative<Gesture::Tab>(action))
                switcherOpen = true;
            else if (!std::holds_alternative<Gesture::Letter>(action))
                switcherOpen = false;
            return true;
        };
        tap->isSessionOpen = [this] { return switcherOpen; };
    }

    // Runs the main queue until the switcher has received this many inputs.
    bool waitForInputs(std::size_t count)
    {
        return waitUntil([&] {
            queue.run();
            return inputs.size() >= count;
        });
    }
    std::string keyLine(xcb_keysym_t keysym) const
    {
        return "key " + std::to_string(target) + " " + std::to_string(keyboard.keycode(keysym));
    }
    bool windowReceived(xcb_keysym_t keysym) const
    {
        const auto lines = window->lines();
        return std::find(lines.begin(), lines.end(), keyLine(keysym)) != lines.end();
    }
    std::string received() const { return "the window received:\n" + window->printed(); }
    // Types a key outside any session and waits until the window has it: everything typed
    // before has then been delivered or swallowed.
    void settle()
    {
        keyboard.type(letterZ);
        ASSERT_TRUE(window->waitForLine(keyLine(letterZ))) << received();
    }

    Keyboard keyboard;
    platform::X11KeyboardLayout layout{keyboard.connection()};
    std::unique_ptr<FixtureClient> window;
    xcb_window_t target = 0;
    MainQueue queue;
    std::vector<Gesture::Action> inputs;
    bool switcherOpen = false;
    std::unique_ptr<Zintor::KeyboardTap> tap;
};

TEST_F(KeyboardTapDesktopTest, SuperTabIsSwallowedAndSuperPassesOn)
{
    ASSERT_TRUE(tap->start());
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    ASSERT_TRUE(waitForInputs(2));

    keyboard.press(superL);
    keyboard.press(shiftL);
    keyboard.type(tab);
    keyboard.release(shiftL);
    keyboard.release(superL);
    ASSERT_TRUE(waitForInputs(4));
    settle();

    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Release{}, Gesture::Tab{true},
                                                    Gesture::Release{}}));
    EXPECT_TRUE(windowReceived(superL));
    EXPECT_TRUE(windowReceived(shiftL));
    EXPECT_FALSE(windowReceived(tab));
    EXPECT_FALSE(tap->sessionFlag());
}

TEST_F(KeyboardTapDesktopTest, InASessionLettersAreTakenOtherKeysPassAndEscapeCancels)
{
    ASSERT_TRUE(tap->start());
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type(letterA);
    keyboard.type(f5);
    ASSERT_TRUE(window->waitForLine(keyLine(f5))) << "a key without a shortcut goes on to the window";
    keyboard.type(escape);
    ASSERT_TRUE(waitForInputs(3));
    // With the session cancelled and no swallowed key down the keyboard is free again:
    // the Super release goes to the window alone.
    keyboard.release(superL);
    settle();

    queue.run();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Letter{"A"}, Gesture::Cancel{}}));
    EXPECT_FALSE(windowReceived(tab));
    EXPECT_FALSE(windowReceived(letterA));
    EXPECT_FALSE(windowReceived(escape));
}

TEST_F(KeyboardTapDesktopTest, AHeldTabStepsOnce)
{
    ASSERT_TRUE(tap->start());
    keyboard.press(superL);
    // Pressing a key that is already down is what the server's auto-repeat does.
    for (int i = 0; i < 4; ++i)
        keyboard.press(tab);
    keyboard.release(tab);
    keyboard.release(superL);
    ASSERT_TRUE(waitForInputs(2));
    settle();

    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Release{}}));
    EXPECT_FALSE(windowReceived(tab));
}

TEST_F(KeyboardTapDesktopTest, TheSessionEndsWithTheLastSuperKeyReleased)
{
    ASSERT_TRUE(tap->start());
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.press(superR);
    keyboard.release(superL);
    keyboard.type(tab);
    ASSERT_TRUE(waitForInputs(2));
    keyboard.release(superR);
    ASSERT_TRUE(waitForInputs(3));
    settle();

    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Tab{false}, Gesture::Release{}}));
    EXPECT_FALSE(windowReceived(tab));
}

TEST_F(KeyboardTapDesktopTest, ADismissalOnTheMainThreadLetsTheKeyboardGo)
{
    ASSERT_TRUE(tap->start());
    keyboard.press(superL);
    keyboard.type(tab);
    ASSERT_TRUE(waitForInputs(1));
    ASSERT_TRUE(waitUntil([&] { return tap->pendingInputCount() == 0; }));

    // The switcher closed on its own (an application was chosen by its letter).
    switcherOpen = false;
    tap->sessionDismissed();
    keyboard.type(letterA);
    EXPECT_TRUE(window->waitForLine(keyLine(letterA)));
    keyboard.release(superL);
    settle();
    queue.run();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}}));
}

TEST_F(KeyboardTapDesktopTest, AnotherProgramOwningSuperTabRefusesTheTap)
{
    Keyboard rival;
    const xcb_keycode_t tabKey = rival.keycode(tab);
    xcb_grab_key(rival.connection(), 1, rival.root(), XCB_MOD_MASK_4, tabKey, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    rival.roundTrip();
    EXPECT_FALSE(tap->start());
    EXPECT_FALSE(tap->isInstalled());

    // What the tap had grabbed before the refusal is let go: the rival keeps its key and
    // the tap can be installed once the rival is gone.
    xcb_ungrab_key(rival.connection(), tabKey, rival.root(), XCB_MOD_MASK_4);
    rival.roundTrip();
    EXPECT_TRUE(tap->start());
}

TEST_F(KeyboardTapDesktopTest, WithoutItsKeyGuardThereIsNoTap)
{
    tap.reset();
    Zintor::KeyboardTap unguarded(platform::makeKeyEventThread("/nonexistent/pellix-key-guard"), layout,
                                  queue.poster());
    EXPECT_FALSE(unguarded.start());
    EXPECT_FALSE(unguarded.isInstalled());
    // Nothing is grabbed: Super+Tab goes on to the window.
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    EXPECT_TRUE(window->waitForLine(keyLine(tab))) << received();
}

TEST_F(KeyboardTapDesktopTest, OutsideAnX11SessionThereIsNoTap)
{
    struct Environment {
        const char* name;
        const char* value;
    };
    const Environment cases[] = {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":987654"}};
    for (const Environment& change : cases) {
        SCOPED_TRACE(change.name);
        const char* saved = std::getenv(change.name);
        const std::string before = saved ? saved : "";
        setenv(change.name, change.value, 1);
        EXPECT_FALSE(tap->start());
        EXPECT_FALSE(tap->isInstalled());
        if (saved)
            setenv(change.name, before.c_str(), 1);
        else
            unsetenv(change.name);
    }
    EXPECT_TRUE(tap->start());
}

// A client whose decision stalls, as a hung keyboard thread would.
class StallingClient final : public platform::KeySourceClient {
public:
    bool handle(const platform::KeyEvent& event) override
    {
        if (event.type == platform::KeyEventType::tapDisabledByTimeout) {
            disabledSeen = true;
            if (source)
                source->enable();
            return false;
        }
        if (event.type == platform::KeyEventType::keyDown && !stalled.exchange(true)) {
            stallBegan = Clock::now();
            began = true;
            std::this_thread::sleep_for(2s);
        }
        return true;
    }
    bool holdsKeyboard() override { return false; }

    platform::KeySource* source = nullptr;
    std::atomic<bool> stalled{false};
    std::atomic<bool> began{false};
    std::atomic<bool> disabledSeen{false};
    Clock::time_point stallBegan;
};

TEST_F(KeyboardTapDesktopTest, AStalledHandlerHoldsTheKeyboardForAQuarterSecondAtMost)
{
    tap.reset();
    StallingClient client;
    auto thread = platform::makeKeyEventThread(PELLIX_KEY_GUARD);
    auto source = thread->createSource(client);
    ASSERT_TRUE(source);
    client.source = source.get();

    keyboard.press(superL);
    keyboard.press(tab);
    keyboard.press(letterA);
    ASSERT_TRUE(window->waitForLine(keyLine(letterA), 2s));
    const auto received = Clock::now();
    ASSERT_TRUE(client.began);
    EXPECT_LT(received - client.stallBegan, 300ms);
    keyboard.release(letterA);
    keyboard.release(tab);
    keyboard.release(superL);

    // Once the handler is back, the tap learns it was disabled and is enabled again.
    ASSERT_TRUE(waitUntil([&] { return client.disabledSeen && source->isEnabled(); }, 4s));
    const std::size_t before = window->lines().size();
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    settle();
    const auto lines = window->lines();
    EXPECT_EQ(std::count(lines.begin() + before, lines.end(), keyLine(tab)), 0) << "Super+Tab is grabbed again";
}

}  // namespace
