/*
 * Checks the pixels the switcher panel draws by having it capture itself to a PNG and reading that
 * file back. Most cases show a session with plain coloured icons, capture it into a temporary
 * folder and sample points whose colour can be worked out by hand. Sample positions come from the
 * fixed tile geometry or, for the badge, from the same layout function applied to the captured
 * size. Other cases compare a panel updated step by step with one drawn whole, and cover a capture
 * path that cannot be written.
 */
#include "Samples.h"

#include <ZintorCore/SwitcherPanel.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/simulated/SimulatedWindowServer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace ZintorCore;

namespace {

// Red is 220, below the 230 that isOrange asks for, so an accent-tinted tile is not counted as
// part of the failure mark.
const QColor kAccent(220, 30, 30);

QImage solidIcon(QColor colour)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage roundIcon(QColor from, QColor to)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the area outside the rounded square must be cleared
    // before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 256, 256);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(16, 16, 224, 224), 52, 52);
    return image;
}

// A point inside the badge's fill, between its border and its text.
QPoint badgeFillPoint(const SwitchSession& session, QSize size)
{
    // Lays the session out again at the captured size and takes the first tile's badge. Moving 4
    // in from the left edge at mid-height avoids both the border and the text. The session must
    // not be empty, since front() needs a tile.
    const auto layout = layoutSwitcher(session, std::nullopt, false, QSizeF(size), SwitcherFonts(),
                                       [](const QString& text) { return text; });
    const QRectF badge = layout.tiles.front().badge;
    return QPoint(static_cast<int>(badge.left() + 4), static_cast<int>(badge.center().y()));
}

bool isOrange(QRgb pixel)
{
    // Accepts green from 120 to 178 and blue below 60. White icons fail on blue and the grey card
    // fails because its channels are close together.
    return qRed(pixel) > 230 && std::abs(qGreen(pixel) - 149) < 30 && qBlue(pixel) < 60;
}

class SwitcherRenderTest : public testing::Test {
protected:
    std::unique_ptr<SwitcherPanel> makePanel(bool badgeUsesAccent)
    {
        return std::make_unique<SwitcherPanel>(
            QStringLiteral("Pellix 应用切换器"), [] { return kAccent; }, badgeUsesAccent,
            [](const QString& text) { return text; }, scheduler, windowServer);
    }

    // Renders the panel through its capture and reads the PNG back, in logical pixels.
    QImage captured(SwitcherPanel& panel, const QString& path)
    {
        // The PNG may hold more pixels than the widget's logical size on a scaled display. Scaling
        // it back lets the tests use the same coordinates at any ratio.
        panel.capture(path);
        QImage image(path);
        return image.scaled(panel.content()->size());
    }

    platform::ManualScheduler scheduler;
    platform::SimulatedWindowServer windowServer;
    QTemporaryDir folder;
};

TEST_F(SwitcherRenderTest, SelectionAccentFailureMarkAndBadgeFill)
{
    auto panel = makePanel(false);
    SwitchSession session({{1, "Alpha"}, {2, "Beta"}, {3, "Gamma"}}, false);  // Beta selected
    const QImage white = solidIcon(Qt::white);
    panel->show(session, {{1, white}, {2, white}, {3, white}});
    // Set after the show, because showing the panel clears the failure mark.
    panel->model().setFailedID(3);
    const QImage image = captured(*panel, folder.filePath("tiles.png"));
    ASSERT_EQ(image.size(), QSize(376, 156));

    // Tiles start at x = 20, 132, 244 and at y = 18; the left padding of each is a strip of
    // tile background beside the icon.
    const QRgb selected = image.pixel(132 + 6, 18 + 45);
    const QRgb unselected = image.pixel(20 + 6, 18 + 45);
    EXPECT_GT(qRed(selected), qGreen(selected) + 20) << "the selected tile is tinted with the accent";
    EXPECT_LT(std::abs(qRed(unselected) - qGreen(unselected)), 6) << "other tiles show the plain card";

    // Black at 0.65 over the white icon leaves 0.35 of white.
    const QRgb badge = image.pixel(badgeFillPoint(session, image.size()));
    // 0.35 * 255 is about 89; the tolerance allows for rounding and blending.
    EXPECT_NEAR(qRed(badge), 89, 6);
    EXPECT_NEAR(qGreen(badge), 89, 6);

    int orange = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isOrange(image.pixel(x, y))) {
                ++orange;
                // The mark is a 16 by 16 area, 5 in from the top and right edges of the third
                // tile, so it starts at (335, 23). Scanning the whole image also proves that
                // nothing else is orange.
                EXPECT_TRUE(QRect(244 + 112 - 5 - 16, 18 + 5, 16, 16).contains(x, y)) << x << "," << y;
            }
        }
    }
    // Without a minimum the loop would pass on a picture with no mark at all.
    EXPECT_GT(orange, 50);
}

TEST_F(SwitcherRenderTest, BadgeCanUseTheAccent)
{
    auto panel = makePanel(true);
    const QImage white = solidIcon(Qt::white);
    const SwitchSession session({{1, "Alpha"}}, false);
    panel->show(session, {{1, white}});
    const QImage image = captured(*panel, folder.filePath("accent.png"));
    const QRgb badge = image.pixel(badgeFillPoint(session, image.size()));
    // These match the accent at 0.88 over the white icon: 220 * 0.88 + 255 * 0.12 is about 224 for
    // red, and 30 * 0.88 + 255 * 0.12 is 57 for green.
    EXPECT_NEAR(qRed(badge), 224, 8);
    EXPECT_NEAR(qGreen(badge), 57, 8);
}

TEST_F(SwitcherRenderTest, IconArrivingLaterReplacesTheGenericOne)
{
    auto panel = makePanel(false);
    panel->show(SwitchSession({{1, "Alpha"}}, false), {});
    // The centre is (76, 56): half of 112 into the first tile, and 8 of padding plus 30 of icon
    // below its top at 18.
    const QPoint iconCentre(20 + 56, 18 + 8 + 30);
    const QRgb generic = captured(*panel, folder.filePath("generic.png")).pixel(iconCentre);
    EXPECT_GT(qAlpha(generic), 200);
    EXPECT_LT(qRed(generic), 245) << "the generic icon is drawn, not left blank";

    // Passes icons alone, so the session from the show must stay in place while the picture
    // changes.
    panel->update(IconMap{{1, solidIcon(QColor(0, 200, 0))}});
    const QRgb real = captured(*panel, folder.filePath("real.png")).pixel(iconCentre);
    // Exact values are possible because the icon is one opaque colour, which scaling does not
    // alter.
    EXPECT_EQ(qGreen(real), 200);
    EXPECT_EQ(qRed(real), 0);
}

// A Tab step renders only what it changed into the kept frame; the result must be the frame
// a new panel renders whole for the stepped session, with the row in place (5 tiles) and
// scrolled, its end tiles cut by the card (20 tiles). One frame is rendered per show.
TEST_F(SwitcherRenderTest, TabStepsRenderWhatAWholeFrameShows)
{
    for (const int count : {5, 20}) {
        IconMap icons;
        for (const AppEntry& entry : samples::numbered(count)) {
            icons.insert(entry.id(), roundIcon(QColor(40, 160, 255), QColor(20, 60, 200)));
        }
        SwitchSession session(samples::numbered(count), false);
        auto stepped = makePanel(false);
        int frames = 0;
        // Set before the show so that the first frame is counted.
        stepped->setOnFramePainted([&] { ++frames; });
        stepped->show(session, icons);
        // Lets pending paint events run, so the first frame exists before the steps change it.
        QCoreApplication::processEvents();
        EXPECT_EQ(frames, 1) << count << " tiles: one frame per show";
        for (int step = 0; step < 3; ++step) {
            session.step(false);
            stepped->update(session);
        }
        auto whole = makePanel(false);
        // The session has already been stepped three times here, so this panel has no earlier
        // frame to build on.
        whole->show(session, icons);
        EXPECT_EQ(captured(*stepped, folder.filePath("stepped.png")), captured(*whole, folder.filePath("whole.png")))
            << count << " tiles";
    }
}

TEST_F(SwitcherRenderTest, CaptureThatCannotBeWrittenLeavesNothing)
{
    auto panel = makePanel(false);
    panel->show(SwitchSession({{1, "Alpha"}}, false), {});
    // The parent folders do not exist, and the capture is expected not to create them.
    const QString path = folder.filePath("missing/folder/panel.png");
    panel->capture(path);
    EXPECT_FALSE(QFile::exists(path));
}

// The capture a reviewer looks at: a Chinese name, a long name, a missing icon (Notes) and
// a failure mark (Numbers). It stays in the build folder.
TEST_F(SwitcherRenderTest, CapturesFiveEntrySession)
{
    auto panel = makePanel(false);
    SwitchSession session({{201, "Safari"},
                           {202, "微信"},
                           {203, "Extraordinarily Long Application Name Final"},
                           {204, "Notes"},
                           {205, "Numbers"}},
                          false);
    panel->show(session, {{201, roundIcon(QColor(40, 160, 255), QColor(20, 60, 200))},
                          {202, roundIcon(QColor(80, 220, 90), QColor(20, 140, 40))},
                          {203, roundIcon(QColor(255, 120, 200), QColor(150, 40, 190))},
                          {205, roundIcon(QColor(255, 210, 60), QColor(240, 120, 20))}});
    // Comes after the show, which would otherwise clear it.
    panel->model().setFailedID(205);
    const QString path = QStringLiteral(PELLIX_CAPTURE_DIR "/switcher-five-entries.png");
    // Removes the picture of an earlier run, so a capture that fails cannot pass on the old file.
    QFile::remove(path);
    panel->capture(path);
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // Read without scaling, so the size is in device pixels.
    EXPECT_EQ(image.size(), panel->content()->size() * panel->content()->devicePixelRatioF());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "outside the rounded card stays transparent";
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 200);
}

}  // namespace
