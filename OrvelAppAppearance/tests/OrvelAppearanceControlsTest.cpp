/*
 * Drives the appearance controls as a user would, with synthetic mouse events, and judges them by
 * rendered pixels, accessible texts and recorded side effects. The picker tests share a fixture in
 * which a real store writes to recording defaults and a recording icon sink, so one click can be
 * followed from tile to stored value, signal and app icon. The button and spinner tests read
 * colours and edges out of grabbed images. Reduce motion and the applied palette reach beyond a
 * single test, so whoever changes them puts them back.
 */
#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelAppearancePicker.h>
#include <OrvelAppAppearance/OrvelCircularProgressStyle.h>
#include <OrvelAppAppearance/OrvelEnvironment.h>
#include <OrvelAppAppearance/OrvelSoftButtonStyle.h>

#include "AppearanceTestSupport.h"
#include "OrvelAccentTile.h"

#include <EventLoopWait.h>

#include <platform/QtAppearanceApplier.h>

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <QPainter>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

#include <memory>

using OrvelAppAppearance::OrvelAccentPalette;
using OrvelAppAppearance::OrvelAccentTile;
using OrvelAppAppearance::OrvelAppearancePicker;
using OrvelAppAppearance::OrvelColorScheme;
using OrvelAppAppearance::OrvelSoftButtonLook;
using OrvelAppAppearance::OrvelSoftButtonStyle;
using OrvelAppAppearance::testing::RecordingDefaults;
using OrvelAppAppearance::testing::RecordingIconSink;
using OrvelAppAppearance::testing::solidIcon;
using Store = OrvelAppAppearance::OrvelAppAppearance;

namespace {

// The fallback text makes a widget without an accessible interface fail the comparison with a
// readable message and not crash on a null pointer.
QString accessibleText(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(text) : QStringLiteral("<no accessible interface>");
}

// Delivers the event straight to the widget and returns once it is handled, without the window
// system or a search for the child under the point. The position is in the widget's own
// coordinates. The held buttons describe the state after the event, hence none on release.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at);
    sendMouse(widget, QEvent::MouseButtonRelease, at);
}

// Supplies a store that starts with ocean selected, and records what it writes, which icons it
// builds and which icon it hands on.
class PickerTest : public ::testing::Test {
protected:
    // Each picker works on the fixture's one store, so a choice made in one test step shows in the
    // store. The width is fixed to make the tile layout repeatable; the height comes from the
    // picker's own hint.
    std::unique_ptr<OrvelAppearancePicker> makePicker(const QString& language)
    {
        auto picker = std::make_unique<OrvelAppearancePicker>(store, language);
        picker->resize(620, picker->sizeHint().height());
        return picker;
    }

    // The tests address tiles by their place in this list, which follows the order of allCases: 0
    // is terracotta, 2 amber, 4 ocean and 5 violet.
    static QList<OrvelAccentTile*> tilesOf(QWidget& picker) { return picker.findChildren<OrvelAccentTile*>(); }

    std::shared_ptr<RecordingDefaults> defaults = std::make_shared<RecordingDefaults>();
    RecordingIconSink sink;
    // One entry for each icon drawn, which lets a test tell a reused icon from one built again.
    QList<OrvelAccentPalette> built;
    // Declared last because it is given the defaults and the sink, and its icon builder appends to
    // built. Members are destroyed in reverse order, so all three outlive the store.
    Store store{OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(), defaults,
                [this](OrvelAccentPalette palette) {
                    built.append(palette);
                    return solidIcon(palette, 512);
                },
                sink};
};

}  // namespace

TEST(OrvelAccentTileLook, SelectedAndNot)
{
    const OrvelAccentPalette forest = OrvelAccentPalette::forest;
    const auto selected = OrvelAppAppearance::accentTileLook(forest, true);
    const auto other = OrvelAppAppearance::accentTileLook(forest, false);
    // rgb() leaves the alpha out, so the colour is compared here and the opacity on its own below.
    EXPECT_EQ(selected.background.rgb(), forest.color().rgb());
    // QColor keeps alpha in 16 bits, so 0.12 comes back as 7864/65535, about 0.119997; hence a
    // tolerance in place of equality.
    EXPECT_NEAR(selected.background.alphaF(), 0.12, 1e-4);
    EXPECT_NEAR(other.background.alphaF(), 0.045, 1e-4);
    EXPECT_NEAR(selected.outline.alphaF(), 0.62, 1e-4);
    EXPECT_NEAR(other.outline.alphaF(), 0.12, 1e-4);
    EXPECT_EQ(selected.outlineWidth, 1.5);
    EXPECT_EQ(other.outlineWidth, 1);
    EXPECT_EQ(selected.nameWeight, QFont::DemiBold);
    EXPECT_EQ(other.nameWeight, QFont::Normal);
    EXPECT_EQ(selected.tickOpacity, 1);
    EXPECT_EQ(other.tickOpacity, 0);
}

TEST(OrvelSoftButtonStyle, LookOfEachState)
{
    struct Case {
        const char* what;
        bool enabled;
        bool down;
        bool reduceMotion;
        OrvelColorScheme scheme;
        OrvelSoftButtonLook expected;
    };
    const auto light = OrvelColorScheme::light;
    // Against the resting row, a press changes the first five numbers. Reduce motion keeps the
    // fifth at 0 and turns the flag off. A disabled button ignores being down, apart from the
    // fourth number, and halves the last one. The dark scheme differs from the light one at rest
    // only in the third number, 0.08 in place of 0.24.
    const Case cases[] = {
        {"at rest", true, false, false, light, {0.10, 0.22, 0.24, 0.08, 0, true, 1}},
        {"pressed", true, true, false, light, {0.16, 0.30, 0, 0, 1, true, 1}},
        {"pressed, reduce motion", true, true, true, light, {0.16, 0.30, 0, 0, 0, false, 1}},
        {"disabled, held down", false, true, false, light, {0.10, 0.22, 0.24, 0, 0, true, 0.5}},
        {"dark, at rest", true, false, false, OrvelColorScheme::dark, {0.10, 0.22, 0.08, 0.08, 0, true, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelSoftButtonStyle::look(c.enabled, c.down, c.reduceMotion, c.scheme), c.expected) << c.what;
    }
}

TEST(OrvelColorScheme, FollowsTheAppliedPalette)
{
    platform::QtAppearanceApplier applier;
    applier.apply(platform::WindowAppearance::dark);
    EXPECT_EQ(OrvelAppAppearance::colorScheme(), OrvelColorScheme::dark);
    applier.apply(platform::WindowAppearance::light);
    EXPECT_EQ(OrvelAppAppearance::colorScheme(), OrvelColorScheme::light);
    // The palette belongs to the whole application, so the system appearance is put back for the
    // tests that follow.
    applier.apply(platform::WindowAppearance::system);
}

TEST_F(PickerTest, ClickingATileSelectsItsPaletteOnce)
{
    const auto picker = makePicker(QStringLiteral("en"));
    picker->show();
    int notifications = 0;
    QObject::connect(&store, &Store::selectionChanged, [&] { ++notifications; });

    const QList<OrvelAccentTile*> tiles = tilesOf(*picker);
    // Asserted, as the lines below index the list up to 5.
    ASSERT_EQ(tiles.size(), 6);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(tiles[index]->accentPalette(), OrvelAccentPalette::allCases()[static_cast<std::size_t>(index)]);
        EXPECT_EQ(tiles[index]->height(), 56);
    }
    EXPECT_LT(tiles[2]->geometry().right(), tiles[3]->geometry().left() + picker->width());
    // The row breaks between the third and the fourth tile.
    EXPECT_GT(tiles[3]->y(), tiles[2]->y());
    // Showing the picker has built six icons by now; the same count at the end of the test proves
    // that selecting a palette draws none anew.
    EXPECT_EQ(built.size(), 6);
    OrvelAccentTile* ocean = tiles[4];
    OrvelAccentTile* violet = tiles[5];
    EXPECT_EQ(accessibleText(ocean, QAccessible::Value), u"Selected");
    EXPECT_EQ(accessibleText(violet, QAccessible::Value), u"Not selected");

    // Ocean is already selected, so the click must leave no trace: no write, no signal and no new
    // app icon.
    click(ocean, ocean->rect().center());
    EXPECT_TRUE(defaults->writes.isEmpty());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(sink.images.isEmpty());

    // A corner of the tile, outside its icon, name and tick, still presses it.
    click(violet, QPoint(2, 2));
    // front() on an empty list is undefined, so the size is asserted before the first entry is
    // read.
    ASSERT_EQ(defaults->writes.size(), 1);
    EXPECT_EQ(defaults->writes.front().second, QStringLiteral("violet"));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store.selection(), OrvelAccentPalette::violet);
    EXPECT_EQ(accessibleText(violet, QAccessible::Value), u"Selected");
    EXPECT_EQ(accessibleText(ocean, QAccessible::Value), u"Not selected");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(violet)->state().checked);
    ASSERT_EQ(sink.images.size(), 1);
    // Copies of one image share a cache key and a fresh drawing gets a new one, so equal keys show
    // that the sink received the store's existing icon.
    EXPECT_EQ(sink.images.front().cacheKey(), store.icon(OrvelAccentPalette::violet).cacheKey());
    EXPECT_EQ(built.size(), 6);
}

TEST_F(PickerTest, TextsInEachLanguage)
{
    struct Case {
        QString language;
        QString title;
        QString subtitle;
        QString amberLabel;
        QString oceanLabel;
        QString selected;
        QString notSelected;
    };
    // The last tag carries a region as well as a script and must still give the traditional
    // Chinese texts.
    const Case cases[] = {
        {"en", "Icon & Accent Color",
         "Update the app icon and the color of buttons, switches, and selected states together.", "Amber icon color",
         "Ocean icon color", "Selected", "Not selected"},
        {"zh-Hans", "图标与高亮色", "同步更改应用图标，以及按钮、开关和选中状态的颜色。", "琥珀图标颜色",
         "海蓝图标颜色", "已选择", "未选择"},
        {"zh-Hant-TW", "圖示與強調色", "同步更改 App 圖示，以及按鈕、開關和選取狀態的顏色。", "琥珀圖示顏色",
         "海藍圖示顏色", "已選取", "未選取"},
    };
    for (const Case& c : cases) {
        const auto picker = makePicker(c.language);
        const QList<QLabel*> labels = picker->findChildren<QLabel*>();
        // The search goes through all descendants, so exactly two labels also means that the tiles
        // show their names without a QLabel. Title and subtitle are told apart by their order.
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[0]->text(), c.title);
        EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
        EXPECT_EQ(labels[1]->text(), c.subtitle);
        const QList<OrvelAccentTile*> tiles = tilesOf(*picker);
        EXPECT_EQ(accessibleText(tiles[2], QAccessible::Name), c.amberLabel);
        EXPECT_EQ(accessibleText(tiles[4], QAccessible::Name), c.oceanLabel);
        // Ocean is the store's starting selection, so tile 4 reads as selected and amber, tile 2,
        // does not.
        EXPECT_EQ(accessibleText(tiles[4], QAccessible::Value), c.selected);
        EXPECT_EQ(accessibleText(tiles[2], QAccessible::Value), c.notSelected);
    }
}

TEST_F(PickerTest, RendersInLightAndDark)
{
    platform::QtAppearanceApplier applier;
    for (const auto appearance : {platform::WindowAppearance::light, platform::WindowAppearance::dark}) {
        applier.apply(appearance);
        // Built after the appearance is applied, and again for each one, so no colours carry over
        // from the pass before.
        const auto picker = makePicker(QStringLiteral("en"));
        // grab() draws the picker without showing it. The image is in device pixels, so logical
        // positions are multiplied by the ratio: (30, 28) becomes (60, 56) at a ratio of 2.
        const QImage image = picker->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const auto pixel = [&](QWidget* tile, QPointF at) {
            const QPoint point = tile->mapTo(picker.get(), at.toPoint());
            return image.pixelColor(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio));
        };
        const QList<OrvelAccentTile*> tiles = tilesOf(*picker);
        // The upper part of the tick's disc, clear of the tick mark.
        const auto tickTop = [](QWidget* tile) { return QPointF(tile->width() - 11 - 8, 28 - 5); };
        const QColor ocean = OrvelAccentPalette(OrvelAccentPalette::ocean).color();
        // Ocean is selected and shows its disc in the full palette colour; violet is not, so the
        // same spot on its tile must have some other colour.
        EXPECT_EQ(pixel(tiles[4], tickTop(tiles[4])).rgb(), ocean.rgb());
        EXPECT_NE(pixel(tiles[5], tickTop(tiles[5])).rgb(),
                  OrvelAccentPalette(OrvelAccentPalette::violet).color().rgb());
        // The icon, scaled down from 512, fills its 38-pixel square.
        EXPECT_EQ(pixel(tiles[0], QPointF(11 + 19, 28)).rgb(),
                  OrvelAccentPalette(OrvelAccentPalette::terracotta).color().rgb());

        // Text contrasts with the window in both schemes.
        const QLabel* title = picker->findChildren<QLabel*>().front();
        // Both start at the opposite end of the range, so the first pixel scanned sets them. The
        // strip holds background and letters alike, 60 logical pixels wide.
        int darkest = 255;
        int brightest = 0;
        for (int y = title->y(); y < title->geometry().bottom(); ++y) {
            for (int x = title->x(); x < title->x() + 60; ++x) {
                const int lightness =
                    image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)).lightness();
                darkest = std::min(darkest, lightness);
                brightest = std::max(brightest, lightness);
            }
        }
        // The extreme that matters is the one the letters supply: light text on a dark window,
        // dark text on a light one. The background alone would stay on the other side of the
        // limit.
        if (appearance == platform::WindowAppearance::dark) {
            EXPECT_GT(brightest, 180);
        } else {
            EXPECT_LT(darkest, 80);
        }
    }
    // Undoes the application-wide change made in the loop.
    applier.apply(platform::WindowAppearance::system);
}

namespace {

// The first row, down the middle of the button, that is not the window's background.
int topEdge(const QImage& image, const QColor& background)
{
    // Gives 0 when the fill starts at the very top, 1 when it has sunk by one row, and -1 when the
    // whole column is background.
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(image.width() / 2, y).rgb() != background.rgb()) {
            return y;
        }
    }
    return -1;
}

class SoftButtonTest : public ::testing::Test {
protected:
    // The setting outlives the button, so it is switched off even after a test that failed
    // halfway.
    void TearDown() override { OrvelAppAppearance::setReduceMotion(false); }

    QImage render() { return button.grab().toImage(); }
    // The green of the fill, left of the label: lower means a deeper red tint.
    int fillGreen(const QImage& image) { return image.pixelColor(6, image.height() / 2).green(); }

    // Pure red has no green of its own, so the more of it covers the window, the less green
    // remains: over a green of 240, a tint of 0.10 leaves 216 and one of 0.16 about 202.
    OrvelSoftButtonStyle button{QColor(255, 0, 0), QStringLiteral("Check")};
    // Must stay below button, whose palette it reads while the fixture is being constructed.
    const QColor window = button.palette().color(QPalette::Window);
};

}  // namespace

TEST_F(SoftButtonTest, PressSinksAfterEasingIn)
{
    button.show();
    const QImage rest = render();
    EXPECT_EQ(topEdge(rest, window), 0);

    sendMouse(&button, QEvent::MouseButtonPress, button.rect().center());
    // The press eases in: right after it, the look is still the resting one.
    EXPECT_EQ(fillGreen(render()), fillGreen(rest));
    // The animation advances only while events are processed, so the condition renders the button
    // anew on each check until the fill has moved down one row, for at most two seconds.
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return topEdge(render(), window) == 1; }, 2000));
    EXPECT_LT(fillGreen(render()), fillGreen(rest));

    sendMouse(&button, QEvent::MouseButtonRelease, button.rect().center());
    // The colour has to return to exactly its resting value, so an animation that stops just short
    // of the end would fail here.
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return fillGreen(render()) == fillGreen(rest); }, 2000));
    EXPECT_EQ(topEdge(render(), window), 0);
}

TEST_F(SoftButtonTest, WithReduceMotionAPressChangesTheLookAtOnceWithoutSinking)
{
    OrvelAppAppearance::setReduceMotion(true);
    button.show();
    const QImage rest = render();
    sendMouse(&button, QEvent::MouseButtonPress, button.rect().center());
    // No events are processed between press and rendering, so only a change made at once can show
    // in this image.
    const QImage pressed = render();
    EXPECT_LT(fillGreen(pressed), fillGreen(rest));
    EXPECT_EQ(topEdge(pressed, window), 0);
    sendMouse(&button, QEvent::MouseButtonRelease, button.rect().center());
    EXPECT_EQ(fillGreen(render()), fillGreen(rest));
}

TEST_F(SoftButtonTest, DisabledShowsNoPressAndHalfOpacity)
{
    // Qt delivers no press to a disabled button; one held down can be disabled under the mouse
    // (an update check starting, say), and it lets go of its pressed look at once.
    OrvelAppAppearance::setReduceMotion(true);
    button.show();
    const QImage enabled = render();
    sendMouse(&button, QEvent::MouseButtonPress, button.rect().center());
    // Asserted because the rest proves nothing unless the button looked pressed before it was
    // disabled.
    ASSERT_LT(fillGreen(render()), fillGreen(enabled));
    button.setEnabled(false);
    const QImage disabled = render();
    // Half the tint of the enabled fill, and no sink.
    EXPECT_GT(fillGreen(disabled), fillGreen(enabled));
    EXPECT_EQ(topEdge(disabled, window), 0);
    sendMouse(&button, QEvent::MouseButtonRelease, button.rect().center());
}

TEST(OrvelCircularProgressStyle, TurnsOnlyWhileShown)
{
    OrvelAppAppearance::OrvelCircularProgressStyle spinner;
    EXPECT_EQ(spinner.sizeHint(), QSize(12, 12));
    auto* rotation = spinner.findChild<QAbstractAnimation*>();
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->state(), QAbstractAnimation::Stopped);
    spinner.show();
    EXPECT_EQ(rotation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(rotation->duration(), 800);
    EXPECT_EQ(rotation->loopCount(), -1);
    // Hiding pauses rather than stops, so the turn goes on from the same angle when the spinner is
    // shown again.
    spinner.hide();
    EXPECT_EQ(rotation->state(), QAbstractAnimation::Paused);
    spinner.show();
    EXPECT_EQ(rotation->state(), QAbstractAnimation::Running);
}

namespace {

// Where the open part of the spinner's arc points, in degrees clockwise from three o'clock,
// as drawn ten times enlarged.
double spinnerGap(OrvelAppAppearance::OrvelCircularProgressStyle& spinner)
{
    constexpr int scale = 10;
    // The 12 by 12 spinner becomes 120 by 120, large enough to sample a thin arc by angle.
    QImage image(spinner.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the gap is recognised by its missing alpha.
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is read.
        QPainter painter(&image);
        painter.scale(scale, scale);
        // Leaving out DrawWindowBackground keeps the open part transparent; a filled background
        // would hide the gap.
        spinner.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const double radius = 5.0 * scale;
    double x = 0;
    double y = 0;
    // Samples the circle every two degrees. Image y grows downwards, so rising angles run
    // clockwise. Unit vectors of the open points are added up because plain angles cannot be
    // averaged across zero: a gap from 288 to 18 degrees has its middle at 333, not at 153.
    for (int degrees = 0; degrees < 360; degrees += 2) {
        const double angle = degrees * M_PI / 180;
        const QPoint at = (centre + QPointF(std::cos(angle), std::sin(angle)) * radius).toPoint();
        if (qAlpha(image.pixel(at)) < 40) {
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
    // atan2 gives -180 to 180; adding 360 and taking the remainder maps -27 to 333 and leaves 63
    // as 63.
    return std::fmod(std::atan2(y, x) * 180 / M_PI + 360, 360);
}

}  // namespace

TEST(OrvelCircularProgressStyle, TurnsClockwiseOnceIn800Milliseconds)
{
    OrvelAppAppearance::OrvelCircularProgressStyle spinner;
    auto* rotation = spinner.findChild<QVariantAnimation*>();
    ASSERT_NE(rotation, nullptr);
    // The arc runs clockwise from 0.05 to 0.8 of a turn: the open quarter is centred on 0.925.
    struct Case {
        int ms;
        double gap;
    };
    // 0.925 of a turn is 333 degrees. Each 200 ms adds a quarter turn: 333 + 90 = 423, which is
    // 63, then 153 and 243. A spinner turning the other way would give 243 at 200 ms.
    for (const Case& c : {Case{0, 333}, Case{200, 63}, Case{400, 153}, Case{600, 243}}) {
        // Sets the position directly, so the test neither waits nor needs the spinner to be shown.
        rotation->setCurrentTime(c.ms);
        const double gap = spinnerGap(spinner);
        // Takes the shorter way round the circle: a gap at 2 against an expected 358 differs by
        // 356 one way and 4 the other, and 4 counts.
        const double off = std::fmod(std::abs(gap - c.gap), 360);
        EXPECT_LT(std::min(off, 360 - off), 12) << "at " << c.ms << " ms the gap points to " << gap;
    }
}
