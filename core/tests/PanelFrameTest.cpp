/*
 * Checks the size and place of the switcher panel, and how a pointer position in device pixels
 * maps to logical coordinates. Both are table-driven: a case gives screens and a point, and the
 * test compares exact numbers. The frame is centred in the usable part of the chosen screen, while
 * the pointer is scaled from its screen's corner.
 */
#include <ZintorCore/PanelFrame.h>

#include <gtest/gtest.h>

using ZintorCore::panelFrame;
using ZintorCore::ScreenArea;

namespace {

struct FrameCase {
    const char* what;
    int entries;
    std::vector<ScreenArea> screens;
    std::optional<std::size_t> primary;
    QPoint mouse;
    QRect frame;
    bool scrolling;
};

ScreenArea screen(int x, int width, int height, int reservedTop = 0)
{
    // The full screen comes first, then the usable part: reserving 40 of 1080 moves the top to 40
    // and cuts the height to 1040, so the bottom edge stays put.
    return {QRect(x, 0, width, height), QRect(x, reservedTop, width, height - reservedTop)};
}

class PanelFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(PanelFrameTest, SizesToTheTilesAndCentresOnTheScreenUnderTheMouse)
{
    const FrameCase& c = GetParam();
    const auto result = panelFrame(c.entries, c.screens, c.primary, c.mouse);
    EXPECT_EQ(result.frame, c.frame) << c.what;
    EXPECT_EQ(result.needsSelectionScrolling, c.scrolling) << c.what;
}

// The width is 112 per tile plus 40, capped at the usable width less 80 but never under 200: 3
// tiles need 376, 11 need 1272, exactly 1352 - 80, and 250 - 80 = 170 is raised to 200. On the
// second screen y is 40 + (1040 - 156) / 2 = 482. With no screen the frame is centred on (600,
// 400).
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelFrameTest,
    testing::Values(
        FrameCase{"three tiles fit", 3, {screen(0, 1440, 900)}, 0, {10, 10}, QRect(532, 372, 376, 156), false},
        FrameCase{"twenty tiles scroll", 20, {screen(0, 1440, 900)}, 0, {10, 10}, QRect(40, 372, 1360, 156), true},
        FrameCase{"a narrow area keeps 200", 3, {screen(0, 250, 900)}, 0, {10, 10}, QRect(25, 372, 200, 156), true},
        FrameCase{"exactly the limit fits", 11, {screen(0, 1352, 900)}, 0, {10, 10}, QRect(40, 372, 1272, 156), false},
        FrameCase{"no screen at all", 3, {}, std::nullopt, {10, 10}, QRect(412, 322, 376, 156), false},
        FrameCase{"mouse on the second screen",
                  3,
                  {screen(0, 1440, 900), screen(1440, 1920, 1080, 40)},
                  0,
                  {2000, 500},
                  QRect(2212, 482, 376, 156),
                  false},
        FrameCase{"mouse on no screen takes the primary",
                  3,
                  {screen(0, 1440, 900), screen(1440, 1920, 1080, 40)},
                  1,
                  {-50, -50},
                  QRect(2212, 482, 376, 156),
                  false}));

}  // namespace

namespace {

struct PointCase {
    const char* what;
    QPoint device;
    QPoint logical;
};

class LogicalPointTest : public testing::TestWithParam<PointCase> {};

// A key event's pointer is in device pixels; a screen at twice the density keeps its corner.
TEST_P(LogicalPointTest, ScalesFromTheCornerOfTheScreenUnderThePoint)
{
    const std::vector<ScreenArea> screens = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1},
                                             {QRect(1440, 0, 960, 540), QRect(1440, 0, 960, 540), 2}};
    EXPECT_EQ(ZintorCore::logicalPoint(GetParam().device, screens), GetParam().logical) << GetParam().what;
}

// Halves are rounded down: 1919 / 2 gives 959, the last column of the 960-wide screen, where
// rounding up would land outside it.
INSTANTIATE_TEST_SUITE_P(Cases, LogicalPointTest,
                         testing::Values(PointCase{"unscaled screen", {700, 400}, {700, 400}},
                                         PointCase{"scaled screen", {1440 + 600, 300}, {1440 + 300, 150}},
                                         PointCase{
                                             "far edge of the scaled screen", {1440 + 1919, 1079}, {1440 + 959, 539}},
                                         PointCase{"on no screen", {-20, 5000}, {-20, 5000}}));

}  // namespace
