// The switcher panel on a real X server: shown above the focused application without
// taking its focus, clicked through XTEST, hidden, and rebuilt after a desktop change.
#include <ZintorCore/SwitcherPanel.h>

#include <platform/QtScheduler.h>
#include <platform/WindowServer.h>

#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <XTestKeyboard.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QWindow>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>
#include <string>

using namespace ZintorCore;

namespace {

using pellix::testing::processEventsUntil;

// The test's own X client: it plays the focused application.
class TestClient {
public:
    TestClient()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~TestClient() { xcb_disconnect(connection_); }

    bool connected() const { return !xcb_connection_has_error(connection_); }

    xcb_atom_t atom(const char* name) { return pellix::testing::internAtom(connection_, name); }

    xcb_window_t createApplicationWindow()
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = {0xffffffff};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 100, 100, 600, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        const char title[] = "Fixture application";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

    void sendToRoot(const char* message, xcb_window_t window, std::uint32_t first, std::uint32_t second = 0)
    {
        pellix::testing::sendRootMessage(connection_, atom(message), window, first, second);
    }

    std::uint32_t rootCardinal(const char* property)
    {
        return pellix::testing::readCardinal(connection_, root_, atom(property));
    }

    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 when the window manager has not set it.
    std::uint32_t wmState(xcb_window_t window)
    {
        return pellix::testing::readCardinal(connection_, window, atom("WM_STATE"));
    }

    xcb_window_t inputFocus()
    {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : 0;
        std::free(reply);
        return focus;
    }

    bool overrideRedirect(xcb_window_t window)
    {
        auto* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool result = reply && reply->override_redirect;
        std::free(reply);
        return result;
    }

    // Position in the root window's stacking order (bottom first) of the window or of
    // its top-level ancestor (the frame a window manager put around it).
    int stackingIndex(xcb_window_t window)
    {
        for (;;) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            if (!tree) {
                return -1;
            }
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE) {
                break;
            }
            window = parent;
        }
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        int index = -1;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (children[i] == window) {
                    index = i;
                }
            }
        }
        std::free(tree);
        return index;
    }

    // Claims the compositing-manager selection of screen 0, as a compositor does.
    void pretendToComposite()
    {
        const xcb_window_t owner = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    xcb_window_t root() const { return root_; }

    // The pixel the server shows for the window, as a screenshot tool reads it.
    QRgb pixel(xcb_window_t window, QPoint at)
    {
        auto* reply = xcb_get_image_reply(connection_,
                                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                                        static_cast<std::int16_t>(at.x()),
                                                        static_cast<std::int16_t>(at.y()), 1, 1, ~0u),
                                          nullptr);
        QRgb value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4) {
            std::memcpy(&value, xcb_get_image_data(reply), 4);
        }
        std::free(reply);
        return value | 0xff000000u;
    }

    // Has the server report what it draws into the window from now on (Damage).
    void watchDrawing(xcb_window_t window)
    {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        ASSERT_TRUE(damage && damage->present);
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        xcb_damage_create(connection_, xcb_generate_id(connection_), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
    }

    // The drawings reported since the last call, each the bounds of its rectangles (the
    // last rectangle of one is not marked "more"). Everything the server did before the
    // round trip has been reported by then.
    std::vector<QRect> drawings()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        std::vector<QRect> found;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == damageEvent_) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                drawing_ |= QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
                if (!(damage->level & 0x80)) {
                    found.push_back(std::exchange(drawing_, QRect()));
                }
            }
            std::free(event);
        }
        return found;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::uint8_t damageEvent_ = 0;
    QRect drawing_;
};

// Until the toolkit has handled whatever the last changes queued (exposures, updates) and the
// server has carried out what it sent.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    xcb_connection_t* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
}

class SwitcherPanelDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(windowServer);
        panel = std::make_unique<SwitcherPanel>(
            QStringLiteral("Pellix 应用切换器"), [] { return QColor(0, 122, 255); }, false,
            [](const QString& text) { return text; }, scheduler, *windowServer);
    }

    xcb_window_t focusFixtureApplication()
    {
        const xcb_window_t application = client.createApplicationWindow();
        // The window manager ignores a request about a window it has not taken on yet.
        EXPECT_TRUE(processEventsUntil([&] { return client.wmState(application) == 1; }))
            << "waited for the window manager to manage the application's window";
        client.sendToRoot("_NET_ACTIVE_WINDOW", application, 2);
        EXPECT_TRUE(processEventsUntil([&] { return client.rootCardinal("_NET_ACTIVE_WINDOW") == application; }))
            << "waited for the application to become active; active: " << client.rootCardinal("_NET_ACTIVE_WINDOW");
        return application;
    }

    xcb_window_t panelWindow() const { return static_cast<xcb_window_t>(panel->window()->winId()); }

    TestClient client;
    pellix::testing::XTestKeyboard input;
    platform::QtScheduler scheduler;
    std::unique_ptr<platform::WindowServer> windowServer = platform::makeX11WindowServer();
    std::unique_ptr<SwitcherPanel> panel;
};

TEST_F(SwitcherPanelDesktopTest, ShowsAboveTheFocusedApplicationAndTakesClicksWithoutFocus)
{
    const xcb_window_t application = focusFixtureApplication();
    const xcb_window_t focus = client.inputFocus();
    std::vector<ProcessID> selected;
    panel->model().setOnSelect([&](ProcessID id) { selected.push_back(id); });

    panel->show(SwitchSession({{301, "Alpha"}, {302, "Beta"}, {303, "Gamma"}}, false), {});
    ASSERT_TRUE(processEventsUntil([&] { return windowServer->isOnScreen(panelWindow()); }));
    EXPECT_TRUE(client.overrideRedirect(panelWindow()));
    ASSERT_GE(client.stackingIndex(application), 0);
    EXPECT_GT(client.stackingIndex(panelWindow()), client.stackingIndex(application));
    EXPECT_EQ(client.rootCardinal("_NET_ACTIVE_WINDOW"), application);

    // Tiles start 20 in (4 to centre the row, 16 of padding) and are 112 wide.
    const QPoint second = panel->window()->geometry().topLeft() + QPoint(20 + 112 + 56, 60);
    input.click(second.x(), second.y());
    ASSERT_TRUE(processEventsUntil([&] { return !selected.empty(); }));
    EXPECT_EQ(selected, std::vector<ProcessID>{302});
    EXPECT_EQ(client.rootCardinal("_NET_ACTIVE_WINDOW"), application);
    EXPECT_EQ(client.inputFocus(), focus);

    panel->hide();
    EXPECT_TRUE(processEventsUntil([&] { return !windowServer->isOnScreen(panelWindow()); }));
}

// The server has the finished frame when it maps the window: what it shows before the
// toolkit has even heard of the exposure (no event is processed here) is the session.
TEST_F(SwitcherPanelDesktopTest, FirstPixelsAtTheMapAreTheFinishedFrame)
{
    QImage green(64, 64, QImage::Format_ARGB32_Premultiplied);
    green.fill(QColor(0, 200, 0));
    panel->show(SwitchSession({{301, "Alpha"}}, false), {{301, green}});
    ASSERT_TRUE(windowServer->isOnScreen(panelWindow()));
    // One tile, 20 in; its icon's centre is 56 across and 18 + 8 + 40 down.
    EXPECT_EQ(client.pixel(panelWindow(), QPoint(20 + 56, 18 + 8 + 40)), qRgb(0, 200, 0));
    const QRgb card = client.pixel(panelWindow(), QPoint(8, 78));
    EXPECT_LT(qRed(card), 60) << "the dark card, not an empty window";
    EXPECT_EQ(qRed(card), qRed(panel->content()->grab().toImage().pixel(8, 78)));
}

// The server holds each frame and draws it itself: the whole panel once when it is mapped
// (nothing sends the same pixels again), and on a Tab step only the two tiles that changed.
TEST_F(SwitcherPanelDesktopTest, TheServerDrawsThePanelOnceAndAStepOnlyWhereItChanged)
{
    client.watchDrawing(panelWindow());
    SwitchSession session({{301, "Alpha"}, {302, "Beta"}, {303, "Gamma"}}, false);
    panel->show(session, {});
    ASSERT_TRUE(processEventsUntil([&] { return panel->window()->windowHandle()->isExposed(); }));
    settle();
    const QRect whole(QPoint(0, 0), panel->window()->size() * panel->window()->devicePixelRatio());
    const std::vector<QRect> shown = client.drawings();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), whole), 1) << shown.size() << " drawings at the map";

    session.step(false);
    panel->update(session);
    settle();
    const std::vector<QRect> stepped = client.drawings();
    ASSERT_FALSE(stepped.empty());
    QRect changed;
    for (const QRect& each : stepped) {
        changed |= each;
    }
    // Tiles 2 and 3 (selection from Beta to Gamma), 112 wide each, not the first one.
    EXPECT_GE(changed.left(), 20 + 112 - 2);
    EXPECT_LE(changed.width(), 2 * 112 + 4);
}

TEST_F(SwitcherPanelDesktopTest, FailureMarkExplainsItselfWhileAnotherApplicationIsActive)
{
    focusFixtureApplication();
    panel->show(SwitchSession({{301, "Alpha"}, {302, "Beta"}}, false), {});
    panel->model().setFailedID(302);
    ASSERT_TRUE(processEventsUntil([&] { return windowServer->isOnScreen(panelWindow()); }));
    // The mark sits 5 in from the top-right corner of the second tile (132 to 244).
    const QPoint mark = panel->window()->geometry().topLeft() + QPoint(244 - 5 - 8, 18 + 5 + 8);
    input.movePointer(mark.x() - 3, mark.y());
    input.movePointer(mark.x(), mark.y());
    EXPECT_TRUE(processEventsUntil([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("暂时无法切换，请重试")));
}

TEST_F(SwitcherPanelDesktopTest, DesktopChangeGivesTheNextShowANewWindow)
{
    focusFixtureApplication();
    panel->show(SwitchSession({{301, "Alpha"}, {302, "Beta"}}, false), {});
    ASSERT_TRUE(processEventsUntil([&] { return windowServer->isOnScreen(panelWindow()); }));
    panel->hide();
    const QWidget* before = panel->window();

    client.sendToRoot("_NET_NUMBER_OF_DESKTOPS", client.root(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return client.rootCardinal("_NET_NUMBER_OF_DESKTOPS") >= 2; }));
    const std::uint32_t next = client.rootCardinal("_NET_CURRENT_DESKTOP") == 0 ? 1 : 0;
    client.sendToRoot("_NET_CURRENT_DESKTOP", client.root(), next);
    ASSERT_TRUE(processEventsUntil([&] { return client.rootCardinal("_NET_CURRENT_DESKTOP") == next; }));
    // The change reaches the panel through the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(processEventsUntil([&] {
        panel->show(SwitchSession({{301, "Alpha"}, {302, "Beta"}}, false), {});
        const bool rebuilt = panel->window() != before;
        if (!rebuilt) {
            panel->hide();
        }
        return rebuilt;
    }));
    EXPECT_TRUE(processEventsUntil([&] { return windowServer->isOnScreen(panelWindow()); }));
    EXPECT_EQ(panel->window()->accessibleName(), QStringLiteral("Pellix 应用切换器"));
}

TEST_F(SwitcherPanelDesktopTest, CompositorIsTheOwnerOfItsSelection)
{
    EXPECT_FALSE(windowServer->hasCompositor());
    client.pretendToComposite();
    EXPECT_TRUE(processEventsUntil([&] { return windowServer->hasCompositor(); }));
    EXPECT_FALSE(windowServer->isOnScreen(0));
    EXPECT_FALSE(windowServer->isOnScreen(0x7fffffff)) << "no such window";
}

}  // namespace
