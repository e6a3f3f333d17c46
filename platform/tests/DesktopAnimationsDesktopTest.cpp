// The desktop's wish for animations, followed on the toolkit's connection while a settings
// manager of the test's own publishes it, changes it, goes away and comes back.
#include <platform/DesktopAnimations.h>

#include "XSettingsWriter.h"

#include <EventLoopWait.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::testing::XSettingsWriter;
using pellix::testing::processEventsUntil;

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// An XSETTINGS manager on a connection of its own, as a desktop's settings daemon is.
class SettingsManager {
public:
    SettingsManager()
        : connection_(xcb_connect(nullptr, &screenNumber_))
    {
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_; ++i) {
            xcb_screen_next(&screens);
        }
        root_ = screens.data->root;
        selection_ = atom(connection_, "_XSETTINGS_S" + std::to_string(screenNumber_));
        settings_ = atom(connection_, "_XSETTINGS_SETTINGS");
        manager_ = atom(connection_, "MANAGER");
    }
    ~SettingsManager()
    {
        stop();
        xcb_disconnect(connection_);
    }

    // Takes the selection with a new window publishing the value, and tells the root window.
    void start(std::uint32_t enableAnimations)
    {
        owner_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        publish(enableAnimations);
        xcb_set_selection_owner(connection_, owner_, selection_, XCB_CURRENT_TIME);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root_;
        event.type = manager_;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = selection_;
        event.data.data32[2] = owner_;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
        xcb_aux_sync();
    }

    void publish(std::uint32_t enableAnimations)
    {
        const QByteArray data = XSettingsWriter(false, 2)
                                    .string("Net/ThemeName", "Adwaita")
                                    .integer("Gtk/EnableAnimations", enableAnimations)
                                    .data();
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, owner_, settings_, settings_, 8,
                            static_cast<std::uint32_t>(data.size()), data.constData());
        xcb_aux_sync();
    }

    void stop()
    {
        if (owner_ != XCB_WINDOW_NONE) {
            xcb_destroy_window(connection_, owner_);
            owner_ = XCB_WINDOW_NONE;
            xcb_aux_sync();
        }
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    int screenNumber_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t settings_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
};

TEST(DesktopAnimations, FollowsTheSettingsManagerThroughChangesAndRestarts)
{
    int argc = 1;
    char name[] = "desktop-animations-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    SettingsManager manager;
    manager.start(0);
    std::vector<bool> heard;
    auto animations = platform::followDesktopAnimations([&heard](bool enabled) { heard.push_back(enabled); });
    ASSERT_NE(animations, nullptr);
    ASSERT_EQ(heard, std::vector<bool>{false}) << "the value at the start, at once";

    const auto waitFor = [&](bool enabled, const char* what) {
        EXPECT_TRUE(processEventsUntil([&] { return animations->enabled() == enabled; }, 5000))
            << what << ": waited for animations " << (enabled ? "on" : "off") << ", saw them "
            << (animations->enabled() ? "on" : "off");
    };
    manager.publish(1);
    waitFor(true, "the manager turned them on");
    manager.publish(0);
    waitFor(false, "the manager turned them off");
    manager.stop();
    waitFor(true, "the manager went away");
    manager.start(0);
    waitFor(false, "a new manager started");
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true, false})) << "each change once";
}

}  // namespace
