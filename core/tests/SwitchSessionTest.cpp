/*
 * Checks the state behind one run of the switcher: the listed applications, the selected one,
 * whether a switch to it is still due, and the letter whose matches are being cycled. Opening
 * picks a selection and arms the commit; letters and clicks move the selection and arm it again,
 * while a reported activation of the selected entry disarms it. The tests make these calls in
 * sequence, because an answer can depend on the calls before it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZintorCore/SwitchSession.h"

using ZintorCore::AppEntry;
using ZintorCore::ProcessID;
using ZintorCore::SwitchSession;

namespace {

std::vector<AppEntry> entries(const std::vector<ProcessID>& ids)
{
    std::vector<AppEntry> apps;
    for (ProcessID id : ids)
        apps.emplace_back(id, "App " + std::to_string(id));
    return apps;
}

std::vector<ProcessID> idsOf(const SwitchSession& session)
{
    std::vector<ProcessID> ids;
    for (const AppEntry& e : session.apps())
        ids.push_back(e.id());
    return ids;
}

struct OpenCase {
    std::vector<ProcessID> ids;
    bool backwards;
    std::optional<ProcessID> selected;
    bool firstIsFront = true;
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, StartsOnThePreviousOrTheLeastRecentApplication)
{
    const SwitchSession session(entries(GetParam().ids), GetParam().backwards, GetParam().firstIsFront);
    EXPECT_EQ(session.selectedID(), GetParam().selected);
    // The commit is armed from the start even for an empty list, where the target is nullopt:
    // armed does not mean there is something to switch to.
    EXPECT_TRUE(session.needsCommit());
    EXPECT_EQ(session.commitTarget(), GetParam().selected);
}

// With the front application listed, forwards starts on the second entry, or on the first if it is
// alone; backwards starts on the last.
INSTANTIATE_TEST_SUITE_P(Cases, OpenTest,
                         testing::Values(OpenCase{{10, 20, 30}, false, 20}, OpenCase{{10, 20, 30}, true, 30},
                                         OpenCase{{10}, false, 10}, OpenCase{{10}, true, 10},
                                         OpenCase{{}, false, std::nullopt}, OpenCase{{}, true, std::nullopt},
                                         // The application in front is not listed: the first entry is the previous one.
                                         OpenCase{{10, 20, 30}, false, 10, false},
                                         OpenCase{{10, 20, 30}, true, 30, false}, OpenCase{{10}, false, 10, false}));

TEST(SwitchSessionTest, KeepsTheFirstEntryOfEachProcess)
{
    // Process 10 appears twice; the later "Second" is dropped, so ids stay unique within a
    // session.
    std::vector<AppEntry> apps{{10, "First"}, {20, "Other"}, {10, "Second"}};
    const SwitchSession session(apps, false);
    EXPECT_EQ(idsOf(session), (std::vector<ProcessID>{10, 20}));
    EXPECT_EQ(session.apps()[0].name(), "First");
}

TEST(SwitchSessionTest, StepsWrapAtBothEnds)
{
    SwitchSession session(entries({10, 20, 30}), true);  // on 30, the last
    session.step(false);
    EXPECT_EQ(session.selectedID(), 10);
    session.step(true);
    EXPECT_EQ(session.selectedID(), 30);
    session.step(true);
    EXPECT_EQ(session.selectedID(), 20);
}

TEST(SwitchSessionTest, SteppingAnEmptySessionChangesNothing)
{
    SwitchSession session({}, false);
    session.step(false);
    session.step(true);
    EXPECT_EQ(session.selectedID(), std::nullopt);
    EXPECT_TRUE(session.needsCommit());
}

class LetterTest : public testing::Test {
protected:
    // Selection starts on Studio (the last entry).
    SwitchSession session{{{1, "Writer"}, {2, "Weather"}, {3, "Studio"}}, true};
};

// A new letter goes to its first match in list order; the same letter again moves to the next
// match and wraps, whatever its case. S ends the W cycle, so the last W goes to 1 where a
// continued cycle would give 2.
TEST_F(LetterTest, SameLetterCyclesThroughItsMatches)
{
    ASSERT_EQ(session.selectedID(), 3);
    EXPECT_EQ(session.letter("w"), 1);
    EXPECT_EQ(session.letter("W"), 2);
    EXPECT_EQ(session.letter("W"), 1);
    EXPECT_EQ(session.letter("S"), 3);
    EXPECT_EQ(session.letter("W"), 1);
}

TEST_F(LetterTest, StepClickAndActivationChangeTheCycle)
{
    EXPECT_EQ(session.letter("W"), 1);
    session.activationSucceeded(1);
    EXPECT_FALSE(session.needsCommit());
    EXPECT_EQ(session.letter("W"), 2);  // activation does not break the cycle, but re-arms the commit
    EXPECT_TRUE(session.needsCommit());
    session.select(2);
    EXPECT_EQ(session.letter("W"), 1);  // a click starts the cycle again
    // The two steps go to 2 and back to 1, so the selection ends where it was; a surviving cycle
    // would answer 2 below.
    session.step(false);
    session.step(true);
    EXPECT_EQ(session.letter("W"), 1);  // so does a step
}

TEST_F(LetterTest, NoMatchChangesNothing)
{
    EXPECT_EQ(session.letter("W"), 1);
    // Disarms the commit first, so the loop can show that a letter without a match does not arm it
    // again.
    session.activationSucceeded(1);
    for (const char* letter : {"Q", "", "\u2014"}) {
        EXPECT_EQ(session.letter(letter), std::nullopt) << letter;
        EXPECT_EQ(session.selectedID(), 1);
        EXPECT_FALSE(session.needsCommit());
    }
    EXPECT_EQ(session.letter("W"), 2);  // the remembered letter survived
}

TEST(SwitchSessionTest, EmptyLetterMatchesNoEntryWithoutShortcut)
{
    // The star names have no shortcut. If that counted as an empty string, "" would match both of
    // them; it matches neither, and the selection stays on 2, where opening put it.
    SwitchSession session({{1, "\u2605"}, {2, "Studio"}, {3, "\u2606"}}, false);
    EXPECT_EQ(session.matchCount(""), 0u);
    EXPECT_EQ(session.letter(""), std::nullopt);
    EXPECT_EQ(session.selectedID(), 2);
}

TEST(SwitchSessionTest, MatchCountIgnoresCase)
{
    const SwitchSession session({{1, "Writer"}, {2, "Weather"}, {3, "Studio"}}, false);
    EXPECT_EQ(session.matchCount("w"), 2u);
    EXPECT_EQ(session.matchCount("S"), 1u);
    EXPECT_EQ(session.matchCount("Q"), 0u);
}

struct RemoveCase {
    const char* what;
    std::vector<ProcessID> ids;
    ProcessID selected;
    ProcessID removed;
    std::vector<ProcessID> remaining;
    std::optional<ProcessID> selectedAfter;
    friend void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.what; }
};

class RemoveTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveTest, RepairsTheSelection)
{
    const RemoveCase& c = GetParam();
    SwitchSession session(entries(c.ids), false);
    session.select(c.selected);
    // Disarming the commit lets the last check tell the cases apart: losing the selected entry
    // arms it again, while removing another or an unknown one does not.
    session.activationSucceeded(c.selected);
    session.remove(c.removed);
    EXPECT_EQ(idsOf(session), c.remaining) << c.what;
    EXPECT_EQ(session.selectedID(), c.selectedAfter) << c.what;
    EXPECT_EQ(session.needsCommit(), c.removed == c.selected) << c.what;
}

// The entry that moves into the gap becomes selected: removing 20 from 10, 20, 30 selects 30. If
// the gap was at the end, the new last entry is taken, and an emptied list has no selection.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveTest,
                         testing::Values(RemoveCase{"selected middle", {10, 20, 30}, 20, 20, {10, 30}, 30},
                                         RemoveCase{"selected last", {10, 20, 30}, 30, 30, {10, 20}, 20},
                                         RemoveCase{"only entry", {10}, 10, 10, {}, std::nullopt},
                                         RemoveCase{"not selected", {10, 20, 30}, 20, 10, {20, 30}, 20},
                                         RemoveCase{"unknown", {10, 20}, 20, 99, {10, 20}, 20}));

TEST(SwitchSessionTest, RemovingAnotherEntryKeepsTheLetterCycle)
{
    SwitchSession session({{1, "Writer"}, {2, "Weather"}, {3, "Studio"}}, false);
    EXPECT_EQ(session.letter("W"), 1);
    session.remove(3);
    EXPECT_EQ(session.letter("W"), 2);
    session.remove(2);  // the selected one: the cycle starts again
    EXPECT_EQ(session.selectedID(), 1);
    EXPECT_EQ(session.letter("W"), 1);
}

TEST(SwitchSessionTest, SelectAndActivationOnlyAffectListedAndSelectedEntries)
{
    SwitchSession session(entries({10, 20, 30}), false);
    session.select(99);
    EXPECT_EQ(session.selectedID(), 20);
    // 10 is not the selected entry, so its activation leaves the commit to 20 pending.
    session.activationSucceeded(10);
    EXPECT_EQ(session.commitTarget(), 20);
    session.activationSucceeded(20);
    EXPECT_EQ(session.commitTarget(), std::nullopt);
    EXPECT_EQ(session.selectedID(), 20);
    session.select(30);
    EXPECT_EQ(session.commitTarget(), 30);
}

TEST(SwitchSessionTest, BadgesCountThePressesToReachATile)
{
    // The number is an entry's place among those with the same letter: Weather is the second W
    // after Writer, and Wiki the third. The first match carries no number, and a name without a
    // shortcut shows a dash.
    const SwitchSession session({{1, "Writer"}, {2, "Studio"}, {3, "Weather"}, {4, "\u2605"}, {5, "Wiki"}}, false);
    const auto& apps = session.apps();
    EXPECT_EQ(session.badge(apps[0]), "W");
    EXPECT_EQ(session.badge(apps[1]), "S");
    EXPECT_EQ(session.badge(apps[2]), "W \u00d72");
    EXPECT_EQ(session.badge(apps[3]), "\u2014");
    EXPECT_EQ(session.badge(apps[4]), "W \u00d73");
    // An entry outside the session has no place to count, so its letter stands alone.
    EXPECT_EQ(session.badge(AppEntry(99, "Web")), "W");
}

}  // namespace
