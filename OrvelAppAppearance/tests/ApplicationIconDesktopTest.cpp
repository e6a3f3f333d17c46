// The application icon on a real X server: what a taskbar reads from a shown window.
#include <OrvelAppAppearance/OrvelAppAppearance.h>

#include "AppearanceTestSupport.h"

#include <EventLoopWait.h>
#include <X11Desktop.h>

#include <platform/MemoryDefaultsStore.h>
#include <platform/x11/WindowIcon.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

using OrvelAppAppearance::OrvelAccentPalette;
using OrvelAppAppearance::OrvelApplicationIconSink;
using OrvelAppAppearance::testing::solidIcon;

namespace {

// The colour in the middle of the window's _NET_WM_ICON, as another client reads it.
std::optional<QRgb> windowIconColour(platform::x11::X11Desktop& desktop, const QWidget& window)
{
    // On xcb, winId is the X window's own id, so the lookup goes through the server and not
    // through Qt's copy of the icon.
    const auto cardinals =
        desktop.windowIcon(static_cast<xcb_window_t>(window.winId()), platform::kMaxWindowIconCardinals);
    // An empty result compares unequal to every colour, so a caller that polls keeps waiting while
    // the property is still missing.
    if (!cardinals) {
        return std::nullopt;
    }
    const QImage icon = platform::windowIconImage(*cardinals);
    if (icon.isNull()) {
        return std::nullopt;
    }
    return icon.pixel(icon.width() / 2, icon.height() / 2);
}

}  // namespace

TEST(ApplicationIconDesktop, AShownWindowCarriesTheSelectedPalettesIcon)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    const auto desktop = platform::x11::X11Desktop::connect();
    ASSERT_TRUE(desktop);

    QWidget window;
    window.resize(240, 120);
    window.show();
    // The native window and its exposure come with events, so the icon is read only once the
    // window is really on screen.
    ASSERT_TRUE(pellix::testing::processEventsUntil(
        [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));

    // The fresh in-memory store holds no saved palette, which leaves ocean as the selection.
    OrvelAppAppearance::OrvelAppAppearance store(OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(),
                                                 std::make_shared<platform::MemoryDefaultsStore>(),
                                                 [](OrvelAccentPalette palette) { return solidIcon(palette); });
    store.applyApplicationIcon();
    const QRgb ocean = OrvelAccentPalette(OrvelAccentPalette::ocean).color().rgb();
    // The test reads over its own connection and may be ahead of Qt's write, hence polling instead
    // of a single read.
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return windowIconColour(*desktop, window) == ocean; }));

    store.select(OrvelAccentPalette::violet);
    const QRgb violet = OrvelAccentPalette(OrvelAccentPalette::violet).color().rgb();
    EXPECT_TRUE(pellix::testing::processEventsUntil([&] { return windowIconColour(*desktop, window) == violet; }));
    // Equal cache keys mean both are the same shared image, which is stricter than equal pixels.
    EXPECT_EQ(OrvelApplicationIconSink::application().current().cacheKey(),
              store.icon(OrvelAccentPalette::violet).cacheKey());
}
