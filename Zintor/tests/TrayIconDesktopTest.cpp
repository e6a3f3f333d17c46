// The colour of the tray icon on a real X server: what a tray asks for, else the desktop's.
#include <Zintor/RabbitMenuIcon.h>

#include <platform/TrayColors.h>

#include <EventLoopWait.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Before the application object exists.
[[maybe_unused]] const bool onX11 = [] {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

// A stand-in tray that owns the tray selection of screen 0 and publishes its colours.
class TrayOwner {
public:
    TrayOwner()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection_);
    }
    ~TrayOwner()
    {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }

    void publish(const std::array<std::uint32_t, 12>& colors)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, colors.size(), colors.data());
        xcb_flush(connection_);
    }
    void own()
    {
        xcb_set_selection_owner(connection_, window_, atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    // Tells every client that a tray took over, as a starting tray does.
    void announce()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = screen->root;
        message.type = atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = atom("_NET_SYSTEM_TRAY_S0");
        message.data.data32[2] = window_;
        xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

TEST(TrayIconColor, FollowsTheTrayElseTheDesktopPalette)
{
    QPalette desktop;
    desktop.setColor(QPalette::WindowText, QColor(12, 34, 56));
    EXPECT_EQ(platform::trayForegroundColor(), std::nullopt);
    EXPECT_EQ(Zintor::RabbitMenuIcon::trayColor(desktop), QColor(12, 34, 56));

    {
        TrayOwner tray;
        tray.own();
        // A tray that publishes nothing leaves the desktop's colour.
        EXPECT_EQ(platform::trayForegroundColor(), std::nullopt);
        tray.publish({0xffff, 0x8080, 0, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0});
        EXPECT_EQ(platform::trayForegroundColor(), QColor::fromRgba64(0xffff, 0x8080, 0));
        EXPECT_EQ(Zintor::RabbitMenuIcon::trayColor(desktop), QColor::fromRgba64(0xffff, 0x8080, 0));
        // Out of range: not a colour.
        tray.publish({0x10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(platform::trayForegroundColor(), std::nullopt);
    }
    // The tray went: its window took the selection with it.
    EXPECT_EQ(Zintor::RabbitMenuIcon::trayColor(desktop), QColor(12, 34, 56));
}

TEST(TrayIconColor, ATrayThatStartsLaterIsNoticed)
{
    int newTrays = 0;
    const auto watch = platform::watchForNewTray([&newTrays] { ++newTrays; });
    TrayOwner tray;
    tray.publish({0, 0xffff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    tray.own();
    tray.announce();
    ASSERT_TRUE(pellix::testing::processEventsUntil([&newTrays] { return newTrays == 1; }));
    EXPECT_EQ(platform::trayForegroundColor(), QColor(0, 255, 0));
}

}  // namespace
