/*
 * Checks the geometry and texts of the switcher's row of tiles, computed from a session, an
 * optional failed process, a scrolling flag, a panel size, fonts and a localize function. A tile
 * is 112 wide and the row has 16 of padding at both ends. Spare width centres a fitting row; a
 * scrolling row is shifted to keep the selection in view. Expected positions are in panel
 * coordinates, after that shift.
 */
#include <ZintorCore/SwitcherLayout.h>
#include "Samples.h"

#include <gtest/gtest.h>

using namespace ZintorCore;

namespace {

QString identity(const QString& text)
{
    return text;
}

SwitchSession sessionOf(std::vector<AppEntry> apps, std::optional<ProcessID> selected)
{
    SwitchSession session(std::move(apps), false);
    if (selected) {
        // Replaces the choice made on opening; an id that is not in the list would leave that
        // choice in place.
        session.select(*selected);
    }
    return session;
}

using ZintorCore::samples::numbered;

class SwitcherLayoutTest : public testing::Test {
protected:
    // Made anew for each test, after the global environment has created the application object
    // that Qt's font classes need.
    SwitcherFonts fonts;
};

TEST_F(SwitcherLayoutTest, AccessibleLabelsJoinNameBadgeAndSelection)
{
    const auto session = sessionOf({{1, "Safari"}, {2, "Sketch"}, {3, "★"}, {4, "%@ 100%1$@ <b>x</b>"}}, 2);
    const auto layout = layoutSwitcher(session, std::nullopt, false, {488, 156}, fonts, identity);
    ASSERT_EQ(layout.tiles.size(), 4u);
    EXPECT_EQ(layout.tiles[0].accessibleLabel, QStringLiteral("Safari，S"));
    EXPECT_EQ(layout.tiles[1].accessibleLabel, QStringLiteral("Sketch，S ×2，已选中"));
    EXPECT_EQ(layout.tiles[2].accessibleLabel, QStringLiteral("★，—"));
    // Names are never read as formats or markup.
    EXPECT_EQ(layout.tiles[3].accessibleLabel, QStringLiteral("%@ 100%1$@ <b>x</b>，1"));
    // Compares just the start, as the rest of the name may be elided.
    EXPECT_EQ(layout.tiles[3].elidedName.left(4), QStringLiteral("%@ 1"));
    EXPECT_TRUE(layout.tiles[1].selected);
    EXPECT_FALSE(layout.tiles[0].selected);
}

TEST_F(SwitcherLayoutTest, OwnTextsGoThroughLocalize)
{
    const auto session = sessionOf({{1, "Mail"}}, 1);
    const Localize english = [](const QString& text) {
        // The selection suffix arrives as one text with its comma, so a translation can replace
        // both; other texts come back unchanged.
        return text == QStringLiteral("，已选中") ? QStringLiteral(", selected") : text;
    };
    const auto layout = layoutSwitcher(session, std::nullopt, false, {152, 156}, fonts, english);
    EXPECT_EQ(layout.tiles[0].accessibleLabel, QStringLiteral("Mail，M, selected"));
}

TEST_F(SwitcherLayoutTest, FittingRowIsCentredAndNeverScrolls)
{
    const auto session = sessionOf(numbered(3), 102);
    const auto layout = layoutSwitcher(session, std::nullopt, false, {376, 156}, fonts, identity);
    EXPECT_EQ(layout.scrollOffset, 0);
    // The row takes 3 * 112 + 2 * 16 = 368 of 376; the spare 8 leaves 4 on both sides, and 4 + 16
    // = 20. The last tile then ends at 20 + 336 = 356.
    EXPECT_EQ(layout.tiles[0].tile.left(), 20);
    EXPECT_EQ(layout.tiles[2].tile.right(), 356);
    for (const auto& tile : layout.tiles) {
        EXPECT_EQ(tile.tile.width(), 112);
        EXPECT_EQ(tile.icon.size(), QSizeF(80, 80));
        EXPECT_LE(tile.tile.bottom(), 156 - 11) << "the bottom padding absorbs the card's extra height";
        EXPECT_EQ(tile.badge.bottom(), tile.icon.bottom() + 13);
        EXPECT_EQ(tile.badge.center().x(), tile.icon.center().x());
    }
}

struct ScrollCase {
    int selectedIndex;
    double offset;
};

class ScrollTest : public SwitcherLayoutTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, KeepsTheSelectionCentredWithinTheRow)
{
    const auto session = sessionOf(numbered(20), 100 + GetParam().selectedIndex);
    const auto layout = layoutSwitcher(session, std::nullopt, true, {1360, 156}, fonts, identity);
    // The offset that would put the selected tile's centre at 680 is held within the row's range:
    // index 10 gives 512 as it is, index 0 would give -608 and becomes 0, and index 19 would give
    // 1520 and becomes 912.
    EXPECT_DOUBLE_EQ(layout.scrollOffset, GetParam().offset);
    const auto& selected = layout.tiles[static_cast<std::size_t>(GetParam().selectedIndex)];
    EXPECT_TRUE(selected.selected);
    EXPECT_GE(selected.tile.left(), 0);
    EXPECT_LE(selected.tile.right(), 1360);
}

// 20 tiles and their padding make a 2272-wide row in 1360: offsets run from 0 to 912.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollTest,
                         testing::Values(ScrollCase{0, 0}, ScrollCase{10, 16 + 10 * 112 + 56 - 680},
                                         ScrollCase{19, 912}));

TEST_F(SwitcherLayoutTest, MiddleTileSitsInTheMiddle)
{
    const auto layout = layoutSwitcher(sessionOf(numbered(20), 110), std::nullopt, true, {1360, 156}, fonts, identity);
    EXPECT_DOUBLE_EQ(layout.tiles[10].tile.center().x(), 680);
}

TEST_F(SwitcherLayoutTest, MarkOnlyOnTheFailedProcess)
{
    const auto session = sessionOf(numbered(3), 101);
    // The failed process, 102, is not the selected one, 101: the mark follows the failure, not the
    // selection.
    const auto marked = layoutSwitcher(session, 102, false, {376, 156}, fonts, identity);
    EXPECT_FALSE(marked.tiles[0].mark);
    EXPECT_FALSE(marked.tiles[1].mark);
    // Fatal, because the lines below dereference the mark.
    ASSERT_TRUE(marked.tiles[2].mark);
    EXPECT_TRUE(marked.tiles[2].tile.contains(*marked.tiles[2].mark));
    EXPECT_GT(marked.tiles[2].mark->left(), marked.tiles[2].tile.center().x()) << "top-trailing corner";
    EXPECT_LT(marked.tiles[2].mark->top(), marked.tiles[2].icon.center().y());

    const auto absent = layoutSwitcher(session, 999, false, {376, 156}, fonts, identity);
    for (const auto& tile : absent.tiles) {
        EXPECT_FALSE(tile.mark);
    }
}

TEST_F(SwitcherLayoutTest, LongNamesLoseTheirMiddle)
{
    const std::string name = "Extraordinarily Long Application Name For Testing Purposes Final";
    const auto layout = layoutSwitcher(sessionOf({{1, name}}, 1), std::nullopt, false, {152, 156}, fonts, identity);
    const QString shown = layout.tiles[0].elidedName;
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ext")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("al")));
    // The shortened name has to fit in 102, which is 10 less than the tile's width.
    EXPECT_LE(fonts.nameMetrics.horizontalAdvance(shown), 102);
}

TEST_F(SwitcherLayoutTest, TileAtFindsTheTileUnderAPoint)
{
    const auto layout = layoutSwitcher(sessionOf(numbered(3), 101), std::nullopt, false, {376, 156}, fonts, identity);
    // x = 200 falls in the second tile, which spans 132 to 244; 10 lies before the first tile's
    // edge at 20, and 380 is past the last edge at 356.
    ASSERT_NE(layout.tileAt({200, 80}), nullptr);
    EXPECT_EQ(layout.tileAt({200, 80})->id, 101);
    EXPECT_EQ(layout.tileAt({10, 80}), nullptr) << "the card's margin";
    EXPECT_EQ(layout.tileAt({380, 80}), nullptr);
}

}  // namespace
