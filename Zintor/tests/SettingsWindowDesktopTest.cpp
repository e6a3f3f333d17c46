// The settings window under a real window manager: it comes to the front over another
// application, back from minimised, and back from closed where the user left it.
#include <Zintor/SettingsWindow.h>

#include <Zintor/PellixUpdateConfiguration.h>
#include <Zintor/Preferences.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelUpdater.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <AppearanceTestSupport.h>

#include <EventLoopWait.h>
#include <FixtureClient.h>

#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <ostream>

using OrvelAppAppearance::OrvelAccentPalette;
using pellix::testing::processEventsUntil;

// Positions in failure messages as x,y.
void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << point.x() << "," << point.y();
}

namespace {

// What the window manager and the X server say about a window, asked over the test's own
// connection.
class XProbe {
public:
    XProbe()
        : connection_(xcb_connect(nullptr, nullptr)),
          root_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root)
    {}
    ~XProbe() { xcb_disconnect(connection_); }

    xcb_connection_t* connection() const { return connection_; }

    xcb_atom_t atom(const char* name) const { return pellix::testing::internAtom(connection_, name); }

    std::uint32_t cardinal(xcb_window_t window, const char* property) const
    {
        return pellix::testing::readCardinal(connection_, window, atom(property));
    }

    xcb_window_t activeWindow() const { return cardinal(root_, "_NET_ACTIVE_WINDOW"); }

    // ICCCM: 1 normal, 3 iconic.
    std::uint32_t wmState(xcb_window_t window) const { return cardinal(window, "WM_STATE"); }

    bool viewable(xcb_window_t window) const
    {
        auto* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    QPoint rootPosition(xcb_window_t window) const
    {
        auto* reply = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        const QPoint position = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        std::free(reply);
        return position;
    }

    // As a pager asks (source 2).
    void requestActivation(xcb_window_t window) const
    {
        pellix::testing::sendRootMessage(connection_, atom("_NET_ACTIVE_WINDOW"), window, 2, XCB_CURRENT_TIME);
    }
    void requestClose(xcb_window_t window) const
    {
        pellix::testing::sendRootMessage(connection_, atom("_NET_CLOSE_WINDOW"), window, XCB_CURRENT_TIME, 2);
    }
    // As another program moves a window: a configure request the window manager carries out.
    void requestMove(xcb_window_t window, std::int32_t x, std::int32_t y) const
    {
        const std::uint32_t position[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

TEST(SettingsWindowDesktop, ComesToTheFrontFromEveryState)
{
    XProbe x;
    ASSERT_FALSE(xcb_connection_has_error(x.connection()));
    auto fixture = pellix::testing::FixtureClient::start({"--windows", "1", "--class", "Fixture"});
    ASSERT_NE(fixture, nullptr);
    const xcb_window_t other = fixture->windows().front();
    x.requestActivation(other);
    ASSERT_TRUE(processEventsUntil([&] { return x.activeWindow() == other; }));

    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    Zintor::Preferences preferences(std::make_shared<platform::MemoryDefaultsStore>(), applier, loginItem, {});
    OrvelAppAppearance::OrvelAppAppearance appearance(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(),
        std::make_shared<platform::MemoryDefaultsStore>(),
        [](OrvelAccentPalette palette) { return OrvelAppAppearance::testing::solidIcon(palette); });
    platform::ManualScheduler scheduler;
    OrvelAppUpdater::OrvelUpdater updater(Zintor::pellixUpdateConfiguration(),
                                          std::make_shared<platform::MemoryDefaultsStore>(), scheduler);
    Zintor::SettingsWindow settings(preferences, updater, appearance, {}, {});

    settings.show();
    QWidget* window = settings.window();
    xcb_window_t id = window->winId();
    // The toolkit sees it active too: it has handled the map, and with it sent the activation
    // it holds back until then, which would otherwise undo a minimise that follows.
    const auto inFront = [&] {
        return x.viewable(id) && x.wmState(id) == 1 && x.activeWindow() == id && window->isActiveWindow();
    };
    ASSERT_TRUE(processEventsUntil(inFront)) << "over another application";
    // Centred on the 1280 × 800 screen, whatever the frame adds around it.
    const QPoint centre = x.rootPosition(id) + QPoint(window->width() / 2, window->height() / 2);
    EXPECT_LE((centre - QPoint(640, 400)).manhattanLength(), 40) << centre.x() << "," << centre.y();

    pellix::testing::requestMinimize(id);
    ASSERT_TRUE(processEventsUntil([&] { return x.wmState(id) == 3 && !x.viewable(id); }))
        << "waited for the window to be minimised; WM_STATE " << x.wmState(id) << ", viewable " << x.viewable(id);
    settings.show();
    EXPECT_TRUE(processEventsUntil(inFront)) << "from minimised";

    // The window manager puts the frame's corner there, the window just inside it.
    const QPoint centred = x.rootPosition(id);
    x.requestMove(id, 120, 90);
    ASSERT_TRUE(processEventsUntil([&] {
        const QPoint at = x.rootPosition(id);
        return at != centred && (at - QPoint(120, 90)).manhattanLength() <= 40;
    })) << "waited for the move to 120,90; the window stands at "
        << testing::PrintToString(x.rootPosition(id));
    const QPoint moved = x.rootPosition(id);
    x.requestClose(id);
    ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }));
    settings.show();
    EXPECT_EQ(settings.window(), window);
    // Closing gives up the native window; showing again makes a new one.
    id = window->winId();
    EXPECT_TRUE(processEventsUntil(inFront)) << "from closed";
    // Where the user left it; the window manager may settle the new frame a few pixels over.
    EXPECT_LE((x.rootPosition(id) - moved).manhattanLength(), 8)
        << "where the user left it, " << testing::PrintToString(moved) << "; it stands at "
        << testing::PrintToString(x.rootPosition(id));
}

}  // namespace
