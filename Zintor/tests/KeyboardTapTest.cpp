/*
 * Drives a KeyboardTap by hand, with a simulated key thread in place of the keyboard and a plain
 * deque in place of the main thread's queue. A test sends a key event and learns at once whether
 * it was swallowed, while the action it caused waits in the deque until the test runs it. Between
 * those two moments the tests check the session flag and the pending count, which is where the two
 * threads' views can differ. The main thread's view is mainSessionOpen, so a test has to set it
 * before running the delivery that will read it.
 */
#include <Zintor/KeyboardTap.h>

#include <platform/simulated/SimulatedKeyEventThread.h>
#include <platform/simulated/SimulatedKeyboardLayout.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using platform::KeyEvent;
using platform::KeyEventType;
using Gesture = ZintorCore::KeyboardGesture;
namespace KeyFlags = platform::KeyFlags;

constexpr std::int64_t tabKey = 48;
constexpr std::int64_t escapeKey = 53;
// Zero is a real key code here, so a code of 0 cannot be taken to mean that no key is involved.
constexpr std::int64_t aKey = 0;

// The modifiers travel in the key event itself, so a Tab carrying the Command flag opens a session
// without any flagsChanged event before it.
KeyEvent down(std::int64_t code, std::uint64_t flags = 0, bool repeat = false)
{
    return {KeyEventType::keyDown, code, flags, repeat};
}
KeyEvent up(std::int64_t code)
{
    return {KeyEventType::keyUp, code, 0, false};
}
// The flags are the state after the change: code 55 with flags 0 means no Command key is left
// down, while code 55 with the Command flag means another one still is.
KeyEvent flags(std::int64_t code, std::uint64_t flags)
{
    return {KeyEventType::flagsChanged, code, flags, false};
}

// A layout the test can switch, to see when the tap reads it.
class SwitchableLayout final : public platform::KeyboardLayoutSource {
public:
    // The tap refers to this object, so assigning a new layout changes nothing until the tap next
    // reads the key texts.
    platform::SimulatedKeyboardLayout current = platform::SimulatedKeyboardLayout::us();
    int reads = 0;
    std::vector<std::optional<std::string>> keyTexts(std::span<const std::uint16_t> codes) override
    {
        ++reads;
        return current.keyTexts(codes);
    }
};

// The tap is declared last and therefore destroyed first, while the layout, queue and inputs that
// it and its callbacks refer to still exist. Keep it last when adding members.
class KeyboardTapTest : public ::testing::Test {
protected:
    KeyboardTapTest()
    {
        auto thread = std::make_unique<platform::SimulatedKeyEventThread>();
        // The plain pointer has to be taken before the move below empties the unique_ptr.
        keyboard = thread.get();
        tap = std::make_unique<Zintor::KeyboardTap>(
            std::move(thread), layout, [this](std::function<void()> task) { mainQueue.push_back(std::move(task)); });
        tap->onInput = [this](const Gesture::Action& action) {
            inputs.push_back(action);
            return true;
        };
        tap->isSessionOpen = [this] { return mainSessionOpen; };
    }

    // An event that no tap saw gives an empty optional, which fails the test here and then counts
    // as not swallowed, so the test goes on.
    bool send(const KeyEvent& event)
    {
        const std::optional<bool> swallowed = keyboard->send(event);
        EXPECT_TRUE(swallowed.has_value()) << "no tap saw the event";
        return swallowed.value_or(false);
    }
    // The task leaves the queue before it runs, so the queue is already consistent if the task
    // posts another.
    void runOne()
    {
        ASSERT_FALSE(mainQueue.empty());
        auto task = std::move(mainQueue.front());
        mainQueue.pop_front();
        task();
    }
    void runAll()
    {
        while (!mainQueue.empty())
            runOne();
    }

    SwitchableLayout layout;
    // The tap's constructor is handed ownership of this thread, so the pointer must not be used
    // once the tap is reset.
    platform::SimulatedKeyEventThread* keyboard = nullptr;
    std::deque<std::function<void()>> mainQueue;
    std::vector<Gesture::Action> inputs;
    bool mainSessionOpen = false;
    std::unique_ptr<Zintor::KeyboardTap> tap;
};

TEST_F(KeyboardTapTest, CommandTabOpensASessionThatTheMainThreadConfirms)
{
    ASSERT_TRUE(tap->start());
    EXPECT_TRUE(send(down(tabKey, KeyFlags::command)));
    EXPECT_TRUE(tap->sessionFlag());
    EXPECT_EQ(tap->pendingInputCount(), 1);
    ASSERT_EQ(mainQueue.size(), 1u);
    EXPECT_TRUE(inputs.empty()) << "actions reach the switcher only on the main thread";

    // The last delivery takes this answer over as the session flag; left at false, it would close
    // the session just opened.
    mainSessionOpen = true;
    runAll();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}}));
    EXPECT_EQ(tap->pendingInputCount(), 0);
    EXPECT_TRUE(tap->sessionFlag());

    // The key-up of the swallowed Tab is swallowed too; other key-ups pass.
    EXPECT_TRUE(send(up(tabKey)));
    // The first key-up used up the record of the swallowed Tab, so a second one belongs to no
    // swallowed press and passes.
    EXPECT_FALSE(send(up(tabKey)));
    EXPECT_FALSE(send(up(aKey)));
}

TEST_F(KeyboardTapTest, PointerOfTheKeyIsToldBeforeItsAction)
{
    std::vector<std::string> told;
    tap->onPointer = [&](QPoint position) {
        told.push_back("pointer " + std::to_string(position.x()) + "," + std::to_string(position.y()));
    };
    // Replaces the fixture's handler so that both callbacks write to one list, which makes their
    // order visible.
    tap->onInput = [&](const Gesture::Action&) {
        told.push_back("input");
        return true;
    };
    ASSERT_TRUE(tap->start());
    KeyEvent tab = down(tabKey, KeyFlags::command);
    tab.hasPointer = true;
    tab.pointerX = 1900;
    tab.pointerY = 30;
    send(tab);
    mainSessionOpen = true;
    runAll();
    // A source that does not know the pointer tells nothing of it.
    send(down(tabKey, KeyFlags::command));
    runAll();
    EXPECT_EQ(told, (std::vector<std::string>{"pointer 1900,30", "input", "input"}));
}

TEST_F(KeyboardTapTest, LettersCarryTheirCharacterOnlyWhileASessionIsOpen)
{
    layout.current = platform::SimulatedKeyboardLayout({{aKey, "a"}, {65, "x"}});
    ASSERT_TRUE(tap->start());
    EXPECT_FALSE(send(down(aKey))) << "no session: the letter is typed normally";
    EXPECT_TRUE(mainQueue.empty());

    send(down(tabKey, KeyFlags::command));
    // The Tab set the session flag at once, so this letter is taken although the main thread has
    // run nothing yet.
    EXPECT_TRUE(send(down(aKey)));
    // Key codes above 50 are never given a character, whatever the layout says.
    EXPECT_FALSE(send(down(65)));
    // The layout gives a lower-case "a"; the table, and the Letter action made from it, hold "A".
    EXPECT_EQ(tap->shortcutTable(), (std::map<std::uint16_t, std::string>{{aKey, "A"}}));

    mainSessionOpen = true;
    runAll();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Letter{"A"}}));
    EXPECT_TRUE(tap->sessionFlag()) << "a letter leaves the session open";
}

TEST_F(KeyboardTapTest, FlagsChangesPassAndOnlyACommandReleaseIsDelivered)
{
    struct Case {
        const char* name;
        bool sessionBefore;
        std::int64_t code;
        std::uint64_t flagsAfter;
        bool delivered;
    };
    // Both the key code and the remaining flags decide. Code 54 with only Shift left is a Command
    // release, but code 56 with the same flags is not, although Command is up in both.
    const Case cases[] = {
        {"left Command released in a session", true, 55, 0, true},
        {"right Command released in a session", true, 54, KeyFlags::shift, true},
        {"Command released with no session", false, 55, 0, true},
        {"one Command released, the other still down", true, 55, KeyFlags::command, false},
        {"Shift released", true, 56, KeyFlags::command, false},
        {"Shift pressed with Command up", true, 56, KeyFlags::shift, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting a listening tap keeps it as it is, so without this stop the session of one case
        // would leak into the next. Deliveries already posted stay in the queue, hence the
        // clearing.
        tap->stop();
        mainQueue.clear();
        inputs.clear();
        ASSERT_TRUE(tap->start());
        if (c.sessionBefore) {
            send(down(tabKey, KeyFlags::command));
            mainSessionOpen = true;
            runAll();
            // Removes the Tab that opened the session, so the comparison below sees only what the
            // modifier change caused.
            inputs.clear();
        }
        EXPECT_FALSE(send(flags(c.code, c.flagsAfter))) << "modifier changes always pass";
        // Only a delivered release ends a session: the first case gives true and not true, so
        // closed; the fourth gives true and not false, so still open.
        EXPECT_EQ(tap->sessionFlag(), c.sessionBefore && !c.delivered);
        EXPECT_EQ(mainQueue.size(), c.delivered ? 1u : 0u);
        mainSessionOpen = false;
        runAll();
        if (c.delivered)
            EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Release{}}));
        else
            EXPECT_TRUE(inputs.empty());
    }
}

TEST_F(KeyboardTapTest, StopDropsEveryDeliveryInFlight)
{
    ASSERT_TRUE(tap->start());
    send(down(tabKey, KeyFlags::command));
    send(down(aKey));
    ASSERT_EQ(mainQueue.size(), 2u);
    const QUuid before = tap->currentGeneration();

    tap->stop();
    EXPECT_NE(tap->currentGeneration(), before);
    // An open answer makes the check strict: a stale task that still consulted the main thread
    // would set the session flag again.
    mainSessionOpen = true;
    runAll();
    EXPECT_TRUE(inputs.empty());
    EXPECT_EQ(tap->pendingInputCount(), 0);
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_FALSE(tap->isInstalled());
}

TEST_F(KeyboardTapTest, OnlyTheLastPendingInputTakesTheMainThreadsAnswer)
{
    ASSERT_TRUE(tap->start());
    send(down(tabKey, KeyFlags::command));
    EXPECT_TRUE(tap->sessionFlag());
    EXPECT_TRUE(send(down(escapeKey)));
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_EQ(tap->pendingInputCount(), 2);

    // The switcher has seen the Tab but not yet the Escape: its answer must not reopen.
    mainSessionOpen = true;
    // The count goes from 2 to 1 here, so the open answer is ignored; only the delivery that
    // brings it to 0 may change the flag.
    runOne();
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_EQ(tap->pendingInputCount(), 1);

    mainSessionOpen = false;
    runOne();
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_EQ(tap->pendingInputCount(), 0);
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Cancel{}}));
}

TEST_F(KeyboardTapTest, TheMainThreadsAnswerStandsOnceNothingIsPending)
{
    ASSERT_TRUE(tap->start());
    send(down(tabKey, KeyFlags::command | KeyFlags::shift));
    mainSessionOpen = false;  // the switcher found nothing to show
    // The count is never reset, so the test compares it with its value before the deliveries
    // instead of expecting a fixed number.
    const int wakesBefore = keyboard->holdChangedCount();
    runAll();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{true}}));
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_GT(keyboard->holdChangedCount(), wakesBefore) << "the keyboard thread must let the keyboard go";
    // Two things hold the keyboard: an open session and a swallowed key that is still down. The
    // session is closed by now, so the key-up below ends the hold.
    EXPECT_TRUE(keyboard->holdsKeyboard()) << "Tab is still down and swallowed";
    send(up(tabKey));
    EXPECT_FALSE(keyboard->holdsKeyboard());
}

TEST_F(KeyboardTapTest, DismissalClosesTheFlagOnlyWithNothingPending)
{
    ASSERT_TRUE(tap->start());
    send(down(tabKey, KeyFlags::command));
    // With Tab already up, the hold checked later can come only from the session.
    send(up(tabKey));
    tap->sessionDismissed();
    EXPECT_TRUE(tap->sessionFlag()) << "the Tab is still on its way to the switcher";

    mainSessionOpen = true;
    runAll();
    EXPECT_TRUE(keyboard->holdsKeyboard());
    const int wakesBefore = keyboard->holdChangedCount();
    tap->sessionDismissed();
    EXPECT_FALSE(tap->sessionFlag());
    EXPECT_FALSE(keyboard->holdsKeyboard());
    EXPECT_GT(keyboard->holdChangedCount(), wakesBefore);
}

TEST_F(KeyboardTapTest, StartKeepsAListeningTapAndRebuildsAnyOther)
{
    ASSERT_TRUE(tap->start());
    const QUuid first = tap->currentGeneration();
    // Code 6 is "Z" in the first layout and "Y" in this one, so the table entry shows whether a
    // start has read the layout again.
    layout.current = platform::SimulatedKeyboardLayout::german();

    // Listening: nothing is rebuilt.
    EXPECT_TRUE(tap->start());
    EXPECT_EQ(keyboard->createdCount(), 1);
    EXPECT_EQ(tap->currentGeneration(), first);
    EXPECT_EQ(tap->shortcutTable().at(6), "Z");

    // Disabled by the system: a new tap, a new generation, the layout read again.
    keyboard->disable();
    EXPECT_TRUE(tap->start());
    EXPECT_EQ(keyboard->createdCount(), 2);
    EXPECT_NE(tap->currentGeneration(), first);
    EXPECT_EQ(tap->shortcutTable().at(6), "Y");

    // Refused: no tap, but the table is rebuilt all the same.
    layout.current = platform::SimulatedKeyboardLayout::us();
    // A listening tap would be kept and the refusal never met, so the tap is disabled first.
    keyboard->disable();
    keyboard->setRefusing(true);
    EXPECT_FALSE(tap->start());
    EXPECT_FALSE(tap->isInstalled());
    EXPECT_FALSE(keyboard->hasSource());
    EXPECT_EQ(tap->shortcutTable().at(6), "Z");
}

TEST_F(KeyboardTapTest, ATapDisabledEventEnablesTheTapAgainAndPasses)
{
    EXPECT_FALSE(tap->isListening());
    ASSERT_TRUE(tap->start());
    EXPECT_TRUE(tap->isListening());
    for (const KeyEventType reason : {KeyEventType::tapDisabledByTimeout, KeyEventType::tapDisabledByUserInput}) {
        keyboard->disable();
        EXPECT_TRUE(tap->isInstalled());
        EXPECT_FALSE(tap->isListening());
        // Sent directly because an empty optional does not equal false: this one check proves that
        // the tap saw the event and that it let it pass.
        EXPECT_EQ(keyboard->send(KeyEvent{reason, 0, 0, false}), false);
        EXPECT_TRUE(keyboard->isEnabled());
        EXPECT_TRUE(tap->isListening());
    }
    // Still the source made by the start: enabling again does not build a new one.
    EXPECT_EQ(keyboard->createdCount(), 1);
}

TEST_F(KeyboardTapTest, ATapDisabledInASessionCancelsItAndTheLateReleaseChoosesNothing)
{
    ASSERT_TRUE(tap->start());
    // Outside a session nothing is delivered.
    keyboard->disable();
    send(KeyEvent{KeyEventType::tapDisabledByTimeout, 0, 0, false});
    EXPECT_TRUE(mainQueue.empty());

    send(down(tabKey, KeyFlags::command));
    mainSessionOpen = true;
    runAll();
    keyboard->disable();
    EXPECT_FALSE(send(KeyEvent{KeyEventType::tapDisabledByTimeout, 0, 0, false}));
    // The flag falls while the event is handled, and the Cancel waits in the queue. The release
    // sent next is queued behind it, so the switcher hears of the cancellation first.
    EXPECT_FALSE(tap->sessionFlag());
    // The release the source catches up with afterwards.
    send(flags(55, 0));
    runAll();
    EXPECT_EQ(inputs, (std::vector<Gesture::Action>{Gesture::Tab{false}, Gesture::Cancel{}, Gesture::Release{}}));
    EXPECT_TRUE(keyboard->isEnabled());
}

TEST_F(KeyboardTapTest, ADeliveryAfterTheTapIsGoneDoesNothing)
{
    ASSERT_TRUE(tap->start());
    send(down(tabKey, KeyFlags::command));
    // The queued task outlives the tap, so it has to notice that the tap is gone before touching
    // it.
    tap.reset();
    runAll();
    EXPECT_TRUE(inputs.empty());
}

}  // namespace
