// The settings window offscreen: when it is built, how high it is, what it keeps across
// closing, its captures, and where the screen puts its header, cards and footer.
#include <Zintor/SettingsWindow.h>

#include "settingswindow/cards/CardSurface.h"
#include "settingswindow/SettingsDivider.h"
#include "settingswindow/SettingsFooter.h"
#include "settingswindow/SettingsHeader.h"
#include "settingswindow/SettingsView.h"
#include "SettingsWindowParts.h"

#include <Zintor/Preferences.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelEnvironment.h>
#include <OrvelAppUpdater/OrvelUpdater.h>

#include <AppearanceTestSupport.h>
#include <EventLoopWait.h>

#include <platform/BundleInfo.h>
#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/QtAppearanceApplier.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

using OrvelAppAppearance::OrvelAccentPalette;
using pellix::testing::processEventsUntil;
using Zintor::SettingsView;
using Zintor::SettingsWindow;

namespace {

// The height is the available height less 80, held between 200 and 880. The table walks both
// bounds and the step just before the upper one.
TEST(SettingsWindowHeight, FollowsTheAvailableHeightWithinItsBounds)
{
    struct Case {
        std::optional<QRect> available;
        int height;
    };
    // 900 gives 820 and 959 gives 879; 960 is the first to reach 880, and 1200 stays there. 100
    // would give 20 and is raised to 200. An empty rectangle counts as no known screen, like
    // nullopt, and takes the full 880 rather than the lower bound its zero height would lead to.
    const Case cases[] = {
        {QRect(0, 0, 1440, 900), 820}, {QRect(0, 0, 1440, 959), 879},
        {QRect(0, 0, 1440, 960), 880}, {QRect(0, 0, 1920, 1200), 880},
        {QRect(0, 0, 800, 100), 200},  {QRect(), 880},
        {std::nullopt, 880},
    };
    for (const Case& c : cases) {
        // The message shows -1 where the case has no rectangle at all.
        EXPECT_EQ(SettingsWindow::height(c.available), c.height) << (c.available ? c.available->height() : -1);
    }
}

// The version comes from the bundle's JSON, where the value may be absent or of another type; the
// line then keeps its wording and just leaves the version out.
TEST(SettingsVersionLine, ShowsTheShortVersionOnlyWhenItIsAText)
{
    struct Case {
        QJsonObject info;
        QString line;
    };
    // The second 1.4 is a JSON number, not a string, so it is treated as missing, and the two
    // spaces around the gap both remain. The last case shows that a placeholder inside the version
    // is printed as it stands and not filled in.
    const Case cases[] = {
        {{{"CFBundleShortVersionString", "1.4"}}, QStringLiteral("Pellix 1.4 · 应用切换在本机运行")},
        {{}, QStringLiteral("Pellix  · 应用切换在本机运行")},
        {{{"CFBundleShortVersionString", 1.4}}, QStringLiteral("Pellix  · 应用切换在本机运行")},
        {{{"CFBundleShortVersionString", "%@ 2"}}, QStringLiteral("Pellix %@ 2 · 应用切换在本机运行")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zintor::settingsVersionLine(platform::BundleInfo(c.info)), c.line);
    }
}

// Takes a point in widget coordinates and scales it by the image's own ratio: at a ratio of 2,
// (10, 5) reads the device pixel (20, 10).
QColor pixel(const QImage& image, QPoint at)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)));
}

// Compares channel by channel with the tolerance included, so 252 at the default 2 accepts 250 to
// 254. Alpha is not looked at.
bool near(const QColor& color, int red, int green, int blue, int tolerance = 2)
{
    return std::abs(color.red() - red) <= tolerance && std::abs(color.green() - green) <= tolerance &&
           std::abs(color.blue() - blue) <= tolerance;
}

// GoogleTest builds a new fixture for each test, so each one starts with a window that has not
// been shown yet. The applier here acts on the real application, while the one inherited from the
// parts is what the preferences were given; the tests change the look through this one.
class SettingsWindowTest : public ::testing::Test, protected SettingsWindowParts {
protected:
    void SetUp() override
    {
        // Set before the first show, because the header's version capsule is expected to read 1.4
        // (27).
        platform::BundleInfo::setMain(
            platform::BundleInfo(QJsonObject{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "27"}}));
        // Fixes the scheme, so the colours the tests expect don't hang on the desktop's own
        // setting.
        appearanceApplier.apply(platform::WindowAppearance::light);
        ASSERT_TRUE(directory.isValid());
    }
    // The appearance belongs to the whole application and would otherwise carry over into the next
    // test.
    void TearDown() override { appearanceApplier.apply(platform::WindowAppearance::system); }

    // The window has to have been shown once: until then there is no widget to refer to. The cast
    // is unchecked and relies on the window being a SettingsView.
    SettingsView& view() { return static_cast<SettingsView&>(*window.window()); }

    // The window shown, laid out, and drawn as a capture draws it.
    QImage render(bool scrollToBottom = false)
    {
        const QString path = directory.filePath(QStringLiteral("render.png"));
        // A capture that fails writes nothing and reports nothing. Without the removal, the
        // picture of an earlier call would be read again; this way the result is a null image.
        QFile::remove(path);
        window.capture(path, scrollToBottom);
        return QImage(path);
    }

    // Looks through all descendants by object name and type, so the window must have been built by
    // a first show.
    template <typename Widget = QWidget> Widget& part(const char* name)
    {
        auto* widget = window.window()->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // The rectangle may lie partly or wholly outside the window: once the content has scrolled,
    // the header's bottom edge is negative.
    QRect geometryInWindow(const QWidget& widget)
    {
        return QRect(widget.mapTo(window.window(), QPoint(0, 0)), widget.size());
    }

    // Holds the captures and removes them along with itself when the test ends.
    QTemporaryDir directory;
    platform::QtAppearanceApplier appearanceApplier;
};

TEST_F(SettingsWindowTest, IsBuiltOnTheFirstShowAndKeptThroughClosing)
{
    // Counts the signal as a sign that a show reads the login state again. It is expected once per
    // show, also when the window already stands open and the value has not changed: two after the
    // second show, three after the reopening.
    int loginRefreshes = 0;
    QObject::connect(&preferences, &Zintor::Preferences::loginEnabledChanged, [&] { ++loginRefreshes; });
    EXPECT_EQ(window.window(), nullptr);

    window.show();
    QWidget* first = window.window();
    ASSERT_NE(first, nullptr);
    window.show();
    EXPECT_EQ(window.window(), first);
    EXPECT_EQ(loginRefreshes, 2);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Pellix"));
    EXPECT_EQ(first->size(), QSize(600, SettingsWindow::height(QGuiApplication::primaryScreen()->availableGeometry())));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);

    // Closing only hides the widget. The next show must bring back the same object, which is why
    // the pointer is compared and not just the visibility.
    first->close();
    EXPECT_FALSE(first->isVisible());
    window.show();
    EXPECT_EQ(window.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(loginRefreshes, 3);
}

TEST_F(SettingsWindowTest, CapturesOnlyAWindowThatWasShown)
{
    const QString path = directory.filePath(QStringLiteral("settings.png"));
    // Nothing has been built yet, and a capture must not build the window by itself.
    window.capture(path, false);
    EXPECT_FALSE(QFile::exists(path));

    window.show();
    // A closed window still has its widget, so it can be captured without being on the screen.
    window.window()->close();
    window.capture(path, false);
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The file holds device pixels: 600 wide at a ratio of 2 makes an image 1200 wide.
    EXPECT_EQ(image.size(), window.window()->size() * window.window()->devicePixelRatioF());

    // A folder that does not exist: nothing is written and nothing is thrown.
    window.capture(directory.filePath(QStringLiteral("missing/settings.png")), false);
    EXPECT_FALSE(QFile::exists(directory.filePath(QStringLiteral("missing/settings.png"))));
}

TEST_F(SettingsWindowTest, ScrollsToTheBottomOnlyWhenThereIsMoreToShow)
{
    window.show();
    // A window taller than its whole content.
    window.window()->setFixedSize(600, 1800);
    // With everything in view there is nothing to scroll, so asking for the bottom has to give the
    // very same picture.
    const QImage whole = render();
    EXPECT_EQ(render(true), whole);

    // Made short just before the capture, with no turn of the event loop in between.
    window.window()->setFixedSize(600, 400);
    // The scroll range still belongs to the tall window at this point, so the capture has to
    // settle the layout itself before it scrolls. Otherwise it would go to the end of a range that
    // is out of date.
    const QImage bottom = render(true);
    const QScrollArea& area = part<QScrollArea>("settingsScrollArea");
    const QScrollBar* bar = area.verticalScrollBar();
    // A range worked out from the new sizes is what shows that the layout was settled first.
    EXPECT_EQ(bar->maximum(), area.widget()->height() - area.viewport()->height());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bottom.size(), QSize(600, 400) * window.window()->devicePixelRatioF());
    // The header has scrolled away; the footer has not.
    EXPECT_LT(geometryInWindow(part("header")).bottom(), 0);
    // QRect's bottom is the last row inside it, so in a window 400 high the footer ends at 399.
    EXPECT_EQ(geometryInWindow(part("footer")).bottom(), window.window()->height() - 1);
}

TEST_F(SettingsWindowTest, PlacesHeaderAndFooterAroundTheScrollingContent)
{
    window.show();
    const QImage image = render();

    const QRect header = geometryInWindow(part("header"));
    EXPECT_EQ(header.topLeft(), QPoint(28, 20));
    // A scroll bar, when the content needs one, takes its width from the content.
    EXPECT_EQ(header.width(), part<QScrollArea>("settingsScrollArea").viewport()->width() - 2 * 28);
    // The icon, 88 square, in the middle of the header's height, 18 before the texts.
    const QRgb ocean = OrvelAccentPalette(OrvelAccentPalette::ocean).color().rgb();
    // The header starts 28 in, and the icon leaves the further clearance for the title bar's
    // controls.
    const int iconLeft = 28 + SettingsWindow::titlebarControlsClearance;
    const int iconTop = header.top() + (header.height() - 88) / 2;
    // The test icon is filled right into its corners, so the first and last pixels, 0 and 87 of
    // 88, show the plain accent.
    for (const QPoint corner : {QPoint(iconLeft, iconTop), QPoint(iconLeft + 87, iconTop + 87)}) {
        EXPECT_EQ(pixel(image, corner).rgb(), ocean) << corner.x() << "," << corner.y();
    }
    // One pixel beyond the middle of each side. Together with the corners this pins the icon's
    // size as well as its place.
    for (const QPoint outside : {QPoint(iconLeft - 1, iconTop + 44), QPoint(iconLeft + 88, iconTop + 44),
                                 QPoint(iconLeft + 44, iconTop - 1), QPoint(iconLeft + 44, iconTop + 88)}) {
        EXPECT_NE(pixel(image, outside).rgb(), ocean) << outside.x() << "," << outside.y();
    }
    // Only the header's own labels are measured; any nested deeper are placed by the widget that
    // holds them.
    for (const QLabel* text : part("header").findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_EQ(geometryInWindow(*text).left(), iconLeft + 88 + 18) << text->text().toStdString();
    }
    // The icon is no element of the accessibility tree; the capsule reads as a sentence.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&part("header"));
    ASSERT_NE(accessible, nullptr);
    // The whole list is compared, so an extra child such as the icon fails the test just as a
    // missing or reordered one does.
    QStringList names;
    for (int index = 0; index < accessible->childCount(); ++index) {
        names << accessible->child(index)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("Pellix"), QStringLiteral("一个字母，即刻抵达。"),
                                  QStringLiteral("Pellix 当前Version 1.4 (27)")}));

    const QRect scrollArea = geometryInWindow(part("settingsScrollArea"));
    const QRect footer = geometryInWindow(part("footer"));
    EXPECT_EQ(scrollArea.topLeft(), QPoint(0, 0));
    EXPECT_EQ(scrollArea.width(), 600);
    // The divider's line lies between the two.
    EXPECT_EQ(footer.top(), scrollArea.bottom() + 2);
    EXPECT_EQ(footer.bottom(), window.window()->height() - 1);
    const QRect quit = geometryInWindow(part("quitButton"));
    // The margin is 28, and right names the last column inside: 600 - 28 - 1 is 571.
    EXPECT_EQ(quit.right(), 600 - 28 - 1);
    EXPECT_EQ(quit.center().y(), footer.center().y());
    EXPECT_GE(quit.top() - footer.top(), 14);
}

TEST_F(SettingsWindowTest, CardsAndSecondaryTextFollowLightAndDark)
{
    window.show();
    // The permission card's surface: inside its padding, where only the fill shows, and the
    // middle of the left edge, where the stroke lies inside the border.
    QWidget* card = part("permissionCard").parentWidget();
    // The named widget is the card's content; the surface that paints the fill and the stroke is
    // its parent.
    ASSERT_NE(qobject_cast<Zintor::CardSurface*>(card), nullptr);
    // Captures anew on each call, so the same two points can be compared before and after the
    // change of scheme.
    const auto cardPixels = [&] {
        const QImage image = render();
        const QRect geometry = geometryInWindow(*card);
        return std::pair(pixel(image, QPoint(geometry.left() + 8, geometry.center().y())),
                         pixel(image, QPoint(geometry.left(), geometry.center().y())));
    };

    const auto [light, lightEdge] = cardPixels();
    EXPECT_TRUE(near(light, 252, 252, 252)) << light.name().toStdString();
    // The edge is compared with the fill instead of a fixed colour: the stroke has to be visibly
    // darker in light and, further down, visibly lighter in dark.
    EXPECT_LT(lightEdge.lightness(), light.lightness() - 8);

    // The application tells its widgets of a new palette through posted events; the accent
    // changes before they arrive.
    appearanceApplier.apply(platform::WindowAppearance::dark);
    // Selected while the old palette is still in place. The late palette change must not put back
    // the earlier accent, which the Highlight check below would show.
    appearance.select(OrvelAccentPalette::violet);
    ASSERT_TRUE(processEventsUntil([&] {
        return OrvelAppAppearance::colorScheme(card->palette()) == OrvelAppAppearance::OrvelColorScheme::dark;
    }));
    const QPalette palette = view().palette();
    // rgb() drops the alpha, so secondary text may be fainter than the main text but must have the
    // same base colour.
    EXPECT_EQ(palette.color(QPalette::PlaceholderText).rgb(), palette.color(QPalette::WindowText).rgb());
    EXPECT_EQ(palette.color(QPalette::Highlight), OrvelAccentPalette(OrvelAccentPalette::violet).color());
    const auto [dark, darkEdge] = cardPixels();
    EXPECT_TRUE(near(dark, 53, 53, 56)) << dark.name().toStdString();
    EXPECT_GT(darkEdge.lightness(), dark.lightness() + 8);
}

// Ordinary source-over mixing on an opaque ground: at 0.1, a channel of 200 over one of 100 gives
// 20 + 90 = 110. The tests use it to work out what a tint should look like on the background they
// find.
QColor blend(const QColor& over, qreal opacity, const QColor& under)
{
    return QColor::fromRgbF(opacity * over.redF() + (1 - opacity) * under.redF(),
                            opacity * over.greenF() + (1 - opacity) * under.greenF(),
                            opacity * over.blueF() + (1 - opacity) * under.blueF());
}

// Looks for a single matching point and stops there. The wide tolerance allows for antialiasing,
// since thin strokes and text may hardly reach their full colour anywhere. An empty area gives
// false.
bool shows(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 24)
{
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (near(pixel(image, QPoint(x, y)), colour.red(), colour.green(), colour.blue(), tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// The parts of the cards as they are drawn, sampled where the screen puts them. The window is
// made tall enough to show the whole screen in one capture.
TEST_F(SettingsWindowTest, DrawsTheCardsPartsInLightAndDark)
{
    preferences.setTrusted(true);
    preferences.setListening(true);
    // Has to come before the login item is switched on, because the answer to that registration is
    // what leaves the approval pending and brings up the badge.
    loginItem.setRegistrationNeedsApproval(true);
    preferences.setLoginEnabled(true);
    ASSERT_TRUE(preferences.loginNeedsApproval());
    window.show();
    // Set after the show, since the window's widget does not exist before it. The capture then
    // needs no scrolling, and the sampled parts all lie inside one image.
    window.window()->setFixedSize(600, 1800);
    const QColor accent = OrvelAccentPalette(OrvelAccentPalette::ocean).color();

    struct Scheme {
        platform::WindowAppearance appearance;
        OrvelAppAppearance::OrvelColorScheme scheme;
        QColor green;
        QColor orange;
        qreal shortcutsFill;
    };
    // Both schemes run on the same window, so the second round also tests the change from light to
    // dark and not just a fresh start.
    for (const Scheme& s : {Scheme{platform::WindowAppearance::light, OrvelAppAppearance::OrvelColorScheme::light,
                                   QColor(0x34, 0xC7, 0x59), QColor(0xFF, 0x95, 0x00), 0.045},
                            Scheme{platform::WindowAppearance::dark, OrvelAppAppearance::OrvelColorScheme::dark,
                                   QColor(0x30, 0xD1, 0x58), QColor(0xFF, 0x9F, 0x0A), 0.12}}) {
        appearanceApplier.apply(s.appearance);
        // The new palette reaches the widgets through posted events; a capture taken before that
        // could still show the previous scheme.
        ASSERT_TRUE(processEventsUntil(
            [&] { return OrvelAppAppearance::colorScheme(part("shortcutsCard").palette()) == s.scheme; }));
        const bool dark = s.scheme == OrvelAppAppearance::OrvelColorScheme::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        // One capture serves all the samples of this scheme.
        const QImage image = render();

        // The ready shield in green, nothing of it in the accent.
        const QRect icon = geometryInWindow(part("permissionIcon"));
        EXPECT_TRUE(shows(image, icon, s.green)) << "ready icon";
        EXPECT_FALSE(shows(image, icon, accent)) << "ready icon";

        // The approval badge's text in orange.
        EXPECT_TRUE(shows(image, geometryInWindow(part("loginApprovalBadge")), s.orange)) << "approval badge";

        // The shortcuts card: the accent over the window, 0.045 in light and 0.12 in dark.
        const QRect shortcuts = geometryInWindow(part("shortcutsCard"));
        const QPoint inside(shortcuts.left() + 6, shortcuts.center().y());
        // The background is read just outside the card, so the expected fill follows whatever the
        // window really shows in this scheme. For example, an accent channel of 40 at 0.045 over
        // 240 gives 1.8 + 229.2 = 231.
        const QColor window = pixel(image, QPoint(shortcuts.left() - 6, inside.y()));
        const QColor expected = blend(accent, s.shortcutsFill, window);
        EXPECT_TRUE(near(pixel(image, inside), expected.red(), expected.green(), expected.blue()))
            << "shortcuts card fill " << pixel(image, inside).name().toStdString() << " for "
            << expected.name().toStdString();

        // Dividers start 54 in from the settings card's edge.
        const QWidget& rows = part("settingsCard");
        const QList<Zintor::SettingsDivider*> dividers = rows.findChildren<Zintor::SettingsDivider*>();
        // Without any divider the loop below would check nothing and pass.
        ASSERT_FALSE(dividers.isEmpty());
        for (const Zintor::SettingsDivider* divider : dividers) {
            const int y = geometryInWindow(*divider).center().y();
            const int left = geometryInWindow(rows).left();
            // Taken on the divider's own row but ahead of its start, so only the line itself can
            // make a difference.
            const QColor surface = pixel(image, QPoint(left + 30, y));
            // The line is faint against the card, hence the narrow tolerance of 3.
            const auto differs = [&](int x) {
                return !near(pixel(image, QPoint(x, y)), surface.red(), surface.green(), surface.blue(), 3);
            };
            // 52 and 56 lie two to each side of the expected start at 54, which leaves room for
            // rounding at the line's end.
            EXPECT_FALSE(differs(left + 52)) << "divider at " << y;
            EXPECT_TRUE(differs(left + 56)) << "divider at " << y;
        }

        // The version capsule: 23 high, tinted with the accent at 0.1 from top to bottom.
        const QRect capsule = geometryInWindow(part("versionCapsule"));
        EXPECT_EQ(capsule.height(), 23);
        // The header's background just above the capsule, on which the tint is worked out.
        const QColor header = pixel(image, QPoint(capsule.left() + 4, capsule.top() - 3));
        const QColor tint = blend(accent, 0.1, header);
        // With 23 rows, numbered 0 to 22, these are rows 9 and 13, on both sides of the middle.
        // Equal colours there mean an even tint and not a gradient.
        for (int y : {capsule.top() + 9, capsule.bottom() - 9}) {
            const QColor seen = pixel(image, QPoint(capsule.left() + 4, y));
            EXPECT_TRUE(near(seen, tint.red(), tint.green(), tint.blue(), 3))
                << "capsule at " << y << ": " << seen.name().toStdString();
        }

        // Key caps in a column 74 wide, then 12 to the descriptions.
        const QList<QWidget*> caps = part("shortcutsCard").findChildren<QWidget*>(QStringLiteral("keyCaps"));
        const QList<QLabel*> descriptions =
            part("shortcutsCard").findChildren<QLabel*>(QStringLiteral("shortcutDescription"));
        // The rows below are reached by index, so both counts must hold before the loop starts.
        // The two lists are paired by position, which relies on caps and descriptions being found
        // in the same row order.
        ASSERT_EQ(caps.size(), 4);
        ASSERT_EQ(descriptions.size(), 4);
        for (int row = 0; row < 4; ++row) {
            // Measured from left edge to left edge, so it does not matter how much of the column a
            // row's caps fill.
            EXPECT_EQ(geometryInWindow(*descriptions[row]).left() - geometryInWindow(*caps[row]).left(), 74 + 12);
        }
    }
}

// The header shows a 512-pixel icon at 88: its rounded corners come out smooth, every pixel
// on their edge a blend, not a few stray ones along a staircase.
TEST(SettingsHeaderIcon, ALargeIconKeepsItsRoundedCornersSmooth)
{
    // A radius of 115 on 512 becomes 115 × 88 / 512, about 20, at the size the header draws.
    const auto roundedIcon = [](OrvelAccentPalette palette) {
        QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color());
        painter.drawRoundedRect(QRectF(0, 0, 512, 512), 115, 115);
        return image;
    };
    OrvelAppAppearance::testing::RecordingIconSink sink;
    OrvelAppAppearance::OrvelAppAppearance appearance(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(),
        std::make_shared<platform::MemoryDefaultsStore>(), roundedIcon, sink);
    // With no clearance and a height equal to the icon's, the icon fills the columns and rows 0 to
    // 87 exactly.
    Zintor::SettingsHeader header(appearance, 0);
    header.resize(400, 88);
    QImage image(header.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty flags leave out the window background and the child widgets, which the default flags
    // would draw. What remains is the header's own painting on a transparent image, so alpha tells
    // how far the icon covers each pixel.
    header.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int blended = 0;
    for (int x = 0; x < 88; ++x) {
        for (int y = 0; y < 88; ++y) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Adds one for each partly covered pixel. The limits of 8 and 247 leave out those that
            // are as good as empty or full. The straight sides fall on whole pixels, so the count
            // comes from the corners.
            blended += alpha > 8 && alpha < 247;
        }
    }
    // Four quarter circles of radius 20 have some 120 pixels on their edge.
    EXPECT_GT(blended, 80);
}

TEST_F(SettingsWindowTest, AnotherAccentRecoloursTheSameHeader)
{
    window.show();
    // Kept as a pointer to show later that the accent recoloured this widget and did not replace
    // it.
    QWidget* capsule = &part("versionCapsule");
    const auto capsuleEdge = [&](const QImage& image) {
        const QRect geometry = geometryInWindow(*capsule);
        return pixel(image, QPoint(geometry.left() + 4, geometry.center().y()));
    };
    const QImage before = render();

    appearance.select(OrvelAccentPalette::terracotta);
    // No event loop is run in between: the capture right after the selection must already show the
    // new accent.
    const QImage after = render();
    EXPECT_EQ(&part("versionCapsule"), capsule);
    EXPECT_NE(capsuleEdge(after), capsuleEdge(before));
    const QColor terracotta = OrvelAccentPalette(OrvelAccentPalette::terracotta).color();
    // A point inside the icon, 44 being half its side. With the header at (28, 20) it is (130, 64)
    // in the window.
    EXPECT_EQ(pixel(after, geometryInWindow(part("header")).topLeft() + QPoint(58 + 44, 44)).rgb(), terracotta.rgb());
    EXPECT_EQ(view().palette().color(QPalette::Highlight), terracotta);
    EXPECT_EQ(view().palette().color(QPalette::Link), terracotta);
}

TEST_F(SettingsWindowTest, QuitButtonCallsTheTerminationHook)
{
    window.show();
    // click() runs the button's handlers before it returns, so the counters can be read at once.
    // The hook only counts, which lets the test process go on. Checking both counters would show
    // it if the two hooks were swapped.
    part<QAbstractButton>("quitButton").click();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(requestedPermission, 0);
}

}  // namespace
