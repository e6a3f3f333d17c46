/*
 * Checks how KeyboardGesture decides whether a key event is swallowed and which action it causes,
 * given the keys it has already swallowed. Each table row seeds a gesture with held keys through
 * real key-downs, feeds it one more, then compares the swallow flag, the action and the whole held
 * set. The plain tests cover what a single key-down cannot show: how key-up, undo and reset shrink
 * that set, and how modifier changes and action equality behave. The held set links the calls, so
 * their order within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ZintorCore/KeyboardGesture.h"

using ZintorCore::KeyboardGesture;
using Action = KeyboardGesture::Action;
using Tab = KeyboardGesture::Tab;
using Letter = KeyboardGesture::Letter;
using Cancel = KeyboardGesture::Cancel;
using Release = KeyboardGesture::Release;

namespace {

constexpr std::int64_t tab = 48, space = 49, escape = 53, wKey = 13;

// Modifier and flag columns of a key-down, written as a short mnemonic.
enum Flags : unsigned {
    // Values are distinct powers of two so a row can combine them with | and the test can pick
    // them apart with &. For example, cmd | repeat | open is 1 + 8 + 16 = 25.
    none = 0,
    cmd = 1,
    shift = 2,
    other = 4,
    repeat = 8,
    open = 16,
};

// One row of the decision table. Both consumed lists give the complete held set, not a difference,
// so a key that should stay held must be repeated in consumedAfter.
struct KeyDownCase {
    const char* what;
    std::vector<std::int64_t> consumedBefore;
    std::int64_t code;
    unsigned flags;
    std::optional<std::string> letter;
    bool swallow;
    std::optional<Action> action;
    std::vector<std::int64_t> consumedAfter;
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's description
    // instead of its raw bytes.
    friend void PrintTo(const KeyDownCase& c, std::ostream* os) { *os << c.what; }
};

// Reaches the starting state only through keyDown, so it depends on the behaviour under test. The
// decisions are thrown away and only the held codes matter: seeding with 13 stores 13, whatever
// the letter "X" would have caused.
KeyboardGesture gestureHolding(const std::vector<std::int64_t>& codes)
{
    KeyboardGesture gesture;
    // Command-down presses in an open session swallow Tab, Escape, Space and letter keys alike.
    for (std::int64_t code : codes)
        gesture.keyDown({.code = code, .command = true, .sessionOpen = true, .letter = std::string("X")});
    return gesture;
}

// Takes a copy, so the gesture's own list is untouched. Sorting makes the comparison ignore order
// but keeps duplicates: {48, 48} would still differ from {48}, so a key recorded twice fails the
// test.
std::vector<std::int64_t> sorted(std::vector<std::int64_t> codes)
{
    std::sort(codes.begin(), codes.end());
    return codes;
}

class KeyDownTest : public testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDownTest, FollowsTheDecisionTable)
{
    const KeyDownCase& c = GetParam();
    KeyboardGesture gesture = gestureHolding(c.consumedBefore);
    // Stops here if seeding went wrong; otherwise a bad starting state would look like a wrong
    // decision on the key-down below.
    ASSERT_EQ(sorted(gesture.consumed()), sorted(c.consumedBefore));
    const auto decision = gesture.keyDown({
        .code = c.code,
        .command = (c.flags & cmd) != 0,
        .shift = (c.flags & shift) != 0,
        .otherModifier = (c.flags & other) != 0,
        .repeated = (c.flags & repeat) != 0,
        .sessionOpen = (c.flags & open) != 0,
        .letter = c.letter,
    });
    EXPECT_EQ(decision.swallow, c.swallow) << c.what;
    EXPECT_EQ(decision.action, c.action) << c.what;
    EXPECT_EQ(sorted(gesture.consumed()), sorted(c.consumedAfter)) << c.what;
}

const std::optional<std::string> W = "W";
// Stays empty, meaning no action. It is independent of swallowing: a held Tab's repeat is
// swallowed with no action, while a passed key has neither.
const std::optional<Action> noAction;

// In each row the first braces are the keys held before and the last are those held after; empty
// braces in the letter column mean the key yields no letter. Several rows fix precedence: Space in
// a session cancels despite option and repeat, whereas a letter with option passes. A swallowed
// repeat of an unheld key is not added to the set, so its key-up will pass. A fresh press of a
// held key drops the stale code first: {tab} with no flags ends as {}.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDownTest,
    testing::Values(
        // Opening and stepping.
        KeyDownCase{"command-tab opens", {}, tab, cmd, {}, true, Tab{false}, {tab}},
        KeyDownCase{"command-shift-tab opens backwards", {}, tab, cmd | shift, {}, true, Tab{true}, {tab}},
        KeyDownCase{"tab alone steps an open session", {}, tab, open, {}, true, Tab{false}, {tab}},
        KeyDownCase{"tab without command and no session passes", {}, tab, none, {}, false, noAction, {}},
        KeyDownCase{"command-option-tab passes", {}, tab, cmd | other, {}, false, noAction, {}},
        KeyDownCase{"command-control-tab passes in a session", {}, tab, cmd | other | open, {}, false, noAction, {}},
        // Auto-repeat.
        KeyDownCase{"repeat of a held tab is swallowed", {tab}, tab, cmd | repeat | open, {}, true, noAction, {tab}},
        KeyDownCase{"held tab repeats even with option", {tab}, tab, cmd | other | repeat, {}, true, noAction, {tab}},
        KeyDownCase{"unheld repeat without a session passes", {}, tab, cmd | repeat, {}, false, noAction, {}},
        KeyDownCase{"unheld repeat in a session is swallowed", {}, tab, cmd | repeat | open, {}, true, noAction, {}},
        // A key-up was lost: a fresh press is decided anew.
        KeyDownCase{"fresh tab after a lost key-up opens", {tab}, tab, cmd, {}, true, Tab{false}, {tab}},
        KeyDownCase{"fresh tab after a lost key-up passes", {tab}, tab, none, {}, false, noAction, {}},
        KeyDownCase{"fresh letter after a lost key-up passes", {wKey}, wKey, none, {}, false, noAction, {}},
        KeyDownCase{"fresh letter after a lost key-up jumps", {wKey}, wKey, open, W, true, Letter{"W"}, {wKey}},
        // Cancel.
        KeyDownCase{"escape cancels", {}, escape, open, {}, true, Cancel{}, {escape}},
        KeyDownCase{"space cancels with modifiers and repeat",
                    {},
                    space,
                    cmd | other | repeat | open,
                    {},
                    true,
                    Cancel{},
                    {space}},
        KeyDownCase{"held escape cancels again", {escape}, escape, repeat | open, {}, true, Cancel{}, {escape}},
        KeyDownCase{"escape without a session passes", {}, escape, cmd, {}, false, noAction, {}},
        KeyDownCase{"space without a session passes", {}, space, none, {}, false, noAction, {}},
        // Letters.
        KeyDownCase{"letter jumps", {}, wKey, open, W, true, Letter{"W"}, {wKey}},
        KeyDownCase{"letter ignores shift and command", {}, wKey, cmd | shift | open, W, true, Letter{"W"}, {wKey}},
        KeyDownCase{"key without a letter passes", {}, 41, open, {}, false, noAction, {}},
        KeyDownCase{"letter with option passes", {}, wKey, other | open, W, false, noAction, {}},
        KeyDownCase{"letter without a session passes", {}, wKey, cmd, W, false, noAction, {}},
        KeyDownCase{"unheld letter repeat is swallowed", {}, wKey, repeat | open, W, true, noAction, {}},
        KeyDownCase{"held letter repeat is swallowed", {wKey}, wKey, repeat, {}, true, noAction, {wKey}},
        KeyDownCase{"other held keys stay held", {tab}, wKey, open, W, true, Letter{"W"}, {tab, wKey}}));

// A swallowed key-down must have its key-up swallowed too, or other programs would see a release
// without a press; a passed key-down must let its key-up through.
TEST(KeyboardGestureTest, KeyUpIsSwallowedOnceForASwallowedKeyDown)
{
    KeyboardGesture gesture;
    EXPECT_EQ(gesture.keyDown({.code = tab, .command = true}), (KeyboardGesture::Decision{true, Tab{false}}));
    // The repeat is swallowed without storing the code again, which is why one keyUp below returns
    // true and the next returns false.
    EXPECT_EQ(gesture.keyDown({.code = tab, .command = true, .repeated = true, .sessionOpen = true}),
              (KeyboardGesture::Decision{true, std::nullopt}));
    EXPECT_TRUE(gesture.keyUp(tab));
    EXPECT_FALSE(gesture.keyUp(tab));

    EXPECT_FALSE(gesture.keyDown({.code = wKey}).swallow);
    EXPECT_FALSE(gesture.keyUp(wKey));
}

// Undo takes a single code out of the held set, while reset empties it even though no key-up has
// arrived for Tab or Escape. Afterwards those key-ups pass through.
TEST(KeyboardGestureTest, ResetAndUndoForgetSwallowedKeys)
{
    KeyboardGesture gesture;
    gesture.keyDown({.code = tab, .command = true});
    gesture.keyDown({.code = escape, .sessionOpen = true});
    gesture.keyDown({.code = wKey, .sessionOpen = true, .letter = "W"});
    gesture.undoConsumption(wKey);
    EXPECT_FALSE(gesture.keyUp(wKey));
    gesture.reset();
    EXPECT_TRUE(gesture.consumed().empty());
    EXPECT_FALSE(gesture.keyUp(tab));
    EXPECT_FALSE(gesture.keyUp(escape));
}

// flagsChanged is static, so the answer depends on its two arguments alone and not on held keys.
// Both conditions are needed: 55 with true gives nothing, and so does 56 with false.
TEST(KeyboardGestureTest, ReleasingCommandReleases)
{
    EXPECT_EQ(KeyboardGesture::flagsChanged(55, false), std::optional<Action>(Release{}));
    EXPECT_EQ(KeyboardGesture::flagsChanged(54, false), std::optional<Action>(Release{}));
    EXPECT_EQ(KeyboardGesture::flagsChanged(55, true), std::nullopt);
    EXPECT_EQ(KeyboardGesture::flagsChanged(56, false), std::nullopt);
}

// The other tests compare whole actions, so they rely on equality looking at the payload as well
// as the case. If it looked only at the case, a backwards Tab would match a forwards one and the
// table would miss a wrong direction.
TEST(KeyboardGestureTest, ActionsAreEqualByCaseAndPayload)
{
    EXPECT_EQ(Action(Tab{true}), Action(Tab{true}));
    EXPECT_NE(Action(Tab{true}), Action(Tab{false}));
    EXPECT_NE(Action(Letter{"A"}), Action(Letter{"B"}));
    EXPECT_EQ(Action(Letter{"A"}), Action(Letter{"A"}));
    EXPECT_NE(Action(Cancel{}), Action(Release{}));
}

}  // namespace
