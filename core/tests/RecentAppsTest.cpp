/*
 * Checks the recency list and the order it gives to application entries. Activating an id puts it
 * at the front; ordering then takes listed entries by recency and puts the rest after them by
 * name, as the default ICU locale collates it. One helper builds the list from ids and another
 * reduces the result to ids, so expectations are plain pid lists.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <utility>
#include <vector>

#include "ZintorCore/RecentApps.h"

using ZintorCore::AppEntry;
using ZintorCore::ProcessID;
using ZintorCore::RecentApps;

namespace {

// Activating in reverse leaves the list in the given order, most recent first.
RecentApps recentWith(const std::vector<ProcessID>& mostRecentFirst)
{
    RecentApps recent;
    for (auto it = mostRecentFirst.rbegin(); it != mostRecentFirst.rend(); ++it)
        recent.activate(*it);
    return recent;
}

std::vector<ProcessID> idsOf(const std::vector<AppEntry>& entries)
{
    std::vector<ProcessID> ids;
    for (const AppEntry& e : entries)
        ids.push_back(e.id());
    return ids;
}

TEST(RecentAppsTest, ActivateMovesTheIdToTheFront)
{
    RecentApps recent = recentWith({30, 10, 20});
    ASSERT_EQ(recent.ids(), (std::vector<ProcessID>{30, 10, 20}));
    // 10 is already listed, so it moves instead of being added twice, and the other two keep their
    // relative order.
    recent.activate(10);
    EXPECT_EQ(recent.ids(), (std::vector<ProcessID>{10, 30, 20}));

    RecentApps empty;
    empty.activate(10);
    EXPECT_EQ(empty.ids(), (std::vector<ProcessID>{10}));
}

struct OrderCase {
    const char* what;
    std::vector<ProcessID> recent;
    std::vector<std::pair<ProcessID, const char*>> entries;
    std::vector<ProcessID> expected;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, SortsIntoSwitcherOrder)
{
    const OrderCase& c = GetParam();
    std::vector<AppEntry> entries;
    for (const auto& [id, name] : c.entries)
        entries.emplace_back(id, name);
    EXPECT_EQ(idsOf(recentWith(c.recent).ordered(entries)), c.expected) << c.what;
}

// Where names are identical, ascending process ids decide. The two App/app cases expect the
// lower-case entries 1 and 4 first, then 2 and 3, from both input orders, so the result does not
// depend on how entries arrive. Ids 99 and 98 are in the list but have no entry, and are passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTest,
    testing::Values(
        OrderCase{"listed by recency, then by name",
                  {30, 10},
                  {{10, "Beta"}, {20, "Alpha"}, {30, "Gamma"}, {40, "Delta"}},
                  {30, 10, 20, 40}},
        OrderCase{"same name unlisted: ascending pid", {}, {{9, "Same"}, {3, "Same"}, {5, "Same"}}, {3, 5, 9}},
        OrderCase{"numbers by value", {}, {{1, "File 10"}, {2, "File 2"}}, {2, 1}},
        OrderCase{
            "case and accents do not outweigh letters", {}, {{1, "beta"}, {2, "\u00c9clair"}, {3, "Alpha"}}, {3, 1, 2}},
        OrderCase{"names equal to the collator still sort the same whatever the input order",
                  {},
                  {{3, "App"}, {1, "app"}, {2, "App"}, {4, "app"}},
                  {1, 4, 2, 3}},
        OrderCase{"same, reversed input", {}, {{4, "app"}, {2, "App"}, {1, "app"}, {3, "App"}}, {1, 4, 2, 3}},
        OrderCase{"ended processes in the list cost nothing", {99, 20, 98}, {{10, "A"}, {20, "B"}}, {20, 10}}));

TEST(RecentAppsTest, OrdersByTheUsersLocale)
{
    // The default locale belongs to the whole process, so it is put back at the end; the checks in
    // between are non-fatal, which lets a failing run still reach the restoring line.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::vector<AppEntry> entries{{1, "\u00f6de"}, {2, "zeta"}};  // öde
    icu::Locale::setDefault(icu::Locale("sv", "SE"), status);
    EXPECT_EQ(idsOf(RecentApps().ordered(entries)), (std::vector<ProcessID>{2, 1}));  // ö after z in Swedish
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);
    EXPECT_EQ(idsOf(RecentApps().ordered(entries)), (std::vector<ProcessID>{1, 2}));
    icu::Locale::setDefault(saved, status);
}

}  // namespace
