// Menu rows as they are drawn, in light and dark: what lands where in a rendered row.
#include "MenuRowPainter.h"

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelMenuRow.h>

#include <platform/QtAppearanceApplier.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace OrvelAppAppearance;

namespace {

// One row of a menu at its minimum width: 240 less 8 on either side.
constexpr QSize rowSize(224, 34);

// Sums the differences of red, green and blue: 0 for equal colours, 765 for black against white.
// Alpha is left out, so colours that differ in opacity alone count as equal.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A row drawn on the window colour of the palette, as the popover's content shows it.
QImage render(const MenuRowContent& content, const QPalette& palette, QSize size = rowSize)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The ground goes in first because the painter blends over what is there: tints and faded
    // images come out mixed with the window colour, and untouched pixels stay equal to it.
    image.fill(palette.color(QPalette::Active, QPalette::Window));
    QPainter painter(&image);
    paintMenuRow(painter, image.rect(), content, palette);
    return image;
}

// The columns between left and right (excluded) that hold ink: pixels away from the background.
std::vector<int> inkColumns(const QImage& image, int left, int right, const QColor& background)
{
    // Filled from left to right with a column entered at most once, so front() and back() are the
    // outermost inked columns. The bounds are cut to the image, and an empty range gives an empty
    // list.
    std::vector<int> columns;
    for (int x = std::max(0, left); x < std::min(right, image.width()); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Differences up to 60 pass as background, which leaves out the faint smoothing at the
            // edge of a glyph.
            if (distance(image.pixelColor(x, y), background) > 60) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// One close pixel is enough, since a thin smoothed mark reaches its full colour in few places. The
// area must lie inside the image, as it is not cut to size here; its last column and row are read
// too.
bool holdsColour(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (distance(image.pixelColor(x, y), colour) < 60) {
                return true;
            }
        }
    }
    return false;
}

// The image is twice as large as the 15-pixel leading place, so it has to be scaled down. With one
// flat colour, scaling leaves the middle pixel's colour unchanged.
QIcon solidIcon(const QColor& colour)
{
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return QIcon(QPixmap::fromImage(image));
}

// The applier changes the palette of the whole application. The colours must therefore be read
// after apply(), and TearDown puts the system appearance back so that the next test does not
// inherit this one.
class MenuRowDrawing : public ::testing::TestWithParam<platform::WindowAppearance> {
protected:
    void SetUp() override
    {
        applier.apply(GetParam());
        palette = QApplication::palette();
        background = palette.color(QPalette::Active, QPalette::Window);
        accent = palette.color(QPalette::Active, QPalette::Highlight);
    }
    void TearDown() override { applier.apply(platform::WindowAppearance::system); }

    platform::QtAppearanceApplier applier;
    QPalette palette;
    QColor background;
    QColor accent;
};

TEST_P(MenuRowDrawing, EachPartLandsInItsPlace)
{
    const int w = rowSize.width();
    const int h = rowSize.height();
    // Integer division puts the leading mark at y (34 - 15) / 2 = 9 and the chevron at (34 - 11) /
    // 2 = 11. The chevron covers columns 201 to 209.
    const QRect leading(10, (h - 15) / 2, 15, 15);
    const QRect chevron(w - 23, (h - 11) / 2, 9, 11);
    // Inside the highlight, clear of every text and mark.
    const QPoint highlightSample(w / 2, 3);
    const QColor red(255, 0, 0);

    struct Case {
        const char* name;
        MenuRowContent content;
        std::function<void(const QImage&)> check;
    };
    // The four flags that end each content are enabled, checked, submenu and highlighted, in that
    // order. The checks capture the rectangles and colours above by reference, so they have to run
    // within this test.
    const std::vector<Case> cases = {
        {"a checked row shows the accent check mark in the leading place",
         {QStringLiteral("Dark"), {}, {}, true, true, false, false},
         [&](const QImage& image) {
             EXPECT_TRUE(holdsColour(image, leading, accent));
             EXPECT_TRUE(inkColumns(image, 0, leading.left(), background).empty());
         }},
        {"a checked row with an image shows the check mark, not the image",
         {QStringLiteral("Dark"), {}, solidIcon(red), true, true, false, false},
         [&](const QImage& image) {
             EXPECT_TRUE(holdsColour(image, leading, accent));
             EXPECT_FALSE(holdsColour(image, leading, red));
         }},
        {"a row with a submenu shows the chevron and no key text",
         {QStringLiteral("More"), QStringLiteral("Ctrl+M"), {}, true, false, true, false},
         [&](const QImage& image) {
             // The chevron's strip must hold ink, while columns 124 to 200, where a key text would
             // stand, and the strip up to the edge must not. The column right after the chevron is
             // in none of them, which leaves room for smoothing.
             EXPECT_FALSE(inkColumns(image, chevron.left(), chevron.right() + 1, background).empty());
             EXPECT_TRUE(inkColumns(image, w - 100, chevron.left(), background).empty());
             EXPECT_TRUE(inkColumns(image, chevron.right() + 2, w, background).empty());
         }},
        {"a key text ends 12 short of the right edge",
         {QStringLiteral("Open"), QStringLiteral("Ctrl+O"), {}, true, false, false, false},
         [&](const QImage& image) {
             const std::vector<int> ink = inkColumns(image, w - 100, w, background);
             ASSERT_FALSE(ink.empty());
             // The text's box ends at 212. The last ink may fall up to 3 columns short of that,
             // because a glyph need not fill its whole advance.
             EXPECT_LE(ink.back(), w - 12);
             EXPECT_GE(ink.back(), w - 15);
         }},
        {"a disabled row draws its image at 35 %",
         {QStringLiteral("Gone"), {}, solidIcon(red), false, false, false, false},
         [&](const QImage& image) {
             const QColor seen = image.pixelColor(leading.center());
             // At 35 % opacity the result is 0.35 of the image plus 0.65 of the ground. Pure red
             // has no green or blue, so those two hold the ground's share alone; on white this
             // would be about (255, 166, 166).
             const QColor blend = QColor::fromRgbF(0.35 * 1.0 + 0.65 * background.redF(), 0.65 * background.greenF(),
                                                   0.65 * background.blueF());
             EXPECT_LT(distance(seen, blend), 12) << seen.name().toStdString() << " for " << blend.name().toStdString();
         }},
        {"an enabled row shows its image as it is",
         {QStringLiteral("Here"), {}, solidIcon(red), true, false, false, false},
         [&](const QImage& image) { EXPECT_LT(distance(image.pixelColor(leading.center()), red), 6); }},
        {"a highlighted row is tinted with the accent",
         {QStringLiteral("Here"), {}, {}, true, false, false, true},
         [&](const QImage& image) {
             const QColor seen = image.pixelColor(highlightSample);
             const QColor tint = QColor::fromRgbF(0.14 * accent.redF() + 0.86 * background.redF(),
                                                  0.14 * accent.greenF() + 0.86 * background.greenF(),
                                                  0.14 * accent.blueF() + 0.86 * background.blueF());
             EXPECT_LT(distance(seen, tint), 8) << seen.name().toStdString();
             // The tint is weak, so closeness to the expected mix could be met by plain ground as
             // well. The pixel must also differ from the ground by more than that tolerance.
             EXPECT_GT(distance(seen, background), 8);
         }},
        {"a disabled row is never highlighted",
         {QStringLiteral("Gone"), {}, {}, false, false, false, true},
         [&](const QImage& image) { EXPECT_EQ(image.pixelColor(highlightSample), background); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(render(c.content, palette));
    }
}

// The key texts of this desktop are long ("Ctrl+Shift+Z"): the menu makes room for them, and a
// title too long even for that is cut short before the key text.
TEST_P(MenuRowDrawing, TitlesNeverRunUnderTheKeyText)
{
    struct Case {
        const char* name;
        QString title;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"the menu grows so that the title stays whole", QStringLiteral("Reopen the window closed last"), true},
        {"a title too long for the widest menu is cut short before the key text", QString(60, u'W'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        QAction* action = menu.addAction(c.title);
        // The upper-case letter brings in Shift, which makes the key text longer.
        action->setShortcut(keySequence(QStringLiteral("Z")));
        OrvelMenu::shared().show(&menu, QRect(300, 0, 40, 24));
        QWidget* content = OrvelMenu::shared().contentView();
        ASSERT_NE(content, nullptr);
        const auto rows = content->findChildren<OrvelMenuRow*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(rows.size(), 1);

        const QImage image = rows[0]->grab().toImage();
        const int w = image.width();
        const double keyWidth = menuKeyTextWidth(keyEquivalentText(action->shortcut()));
        // The key text ends 12 before the right edge, so its start follows from its width: in a
        // row of 275 with a text of 70.5 it is floor(192.5) = 192. The image is split one column
        // earlier, so smoothing on the first letter counts as key text.
        const int keyStart = static_cast<int>(std::floor(w - 12 - keyWidth));
        const std::vector<int> title = inkColumns(image, 0, keyStart - 1, background);
        const std::vector<int> key = inkColumns(image, keyStart - 1, w, background);
        ASSERT_FALSE(title.empty());
        ASSERT_FALSE(key.empty());
        // A title running on under the key text would have ink right up to the split, leaving a
        // gap of about 1. The layout keeps 8 between the two boxes; asking for 6 allows for
        // smoothed edges.
        EXPECT_GE(key.front() - title.back(), 6)
            << "title ink up to " << title.back() << ", key text from " << key.front();
        const double shown = menuRowTitleRect(rows[0]->size(), keyWidth).width();
        // The title is whole when its room is at least its measured width. For the second case
        // this also proves that the title really is too long, so the gap above was tested on a
        // shortened one.
        EXPECT_EQ(shown >= menuTitleWidth(c.title), c.whole)
            << "room " << shown << " for a title of " << menuTitleWidth(c.title);
        // The popover is shared and outlives this round, while the menu it shows is destroyed at
        // the end of it, so it is closed first.
        OrvelMenu::shared().close();
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, MenuRowDrawing,
                         ::testing::Values(platform::WindowAppearance::light, platform::WindowAppearance::dark),
                         [](const auto& info) {
                             // GoogleTest appends this name to each test; without it the two runs
                             // would be told apart by index.
                             return std::string(info.param == platform::WindowAppearance::light ? "light" : "dark");
                         });

}  // namespace
