// The icon audit on a real X server with a window manager: its windows are managed and
// decorated, and its captures show the recoloured icon.
#include <X11Desktop.h>

#include <OrvelAppAppearance/OrvelAccentPalette.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using OrvelAppAppearance::OrvelAccentPalette;
using platform::x11::X11Desktop;

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The height of the title bar the window manager put above the window; none while it has
// put no frame around it.
std::optional<std::uint32_t> titleBarHeight(X11Desktop& desktop, xcb_window_t window)
{
    xcb_connection_t* connection = desktop.connection();
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    return static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))[2];
}

// The managed window of pid titled title, once it shows up.
std::optional<xcb_window_t> waitForWindow(X11Desktop& desktop, pid_t pid, const std::string& title)
{
    const xcb_atom_t name = internAtom(desktop.connection(), "_NET_WM_NAME");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30'000) {
        for (const xcb_window_t window : desktop.windowsOf(pid).value_or(std::vector<xcb_window_t>{})) {
            if (desktop.text(window, name, desktop.atom(X11Desktop::Atom::utf8String), 256) == title) {
                return window;
            }
        }
        QThread::msleep(5);
    }
    return std::nullopt;
}

}  // namespace

TEST(DockIconAuditDesktop, DecoratedWindowsAndRecolouredCaptures)
{
    const auto desktop = X11Desktop::connect();
    ASSERT_TRUE(desktop);
    QTemporaryDir configHome;
    QTemporaryDir evidence;

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(DOCK_ICON_AUDIT_HOST),
               {QStringLiteral("--verify-dock-icon"), QStringLiteral("--output"), evidence.path()});
    ASSERT_TRUE(host.waitForStarted(10'000));

    const std::optional<xcb_window_t> window = waitForWindow(*desktop, host.processId(), "Dock icon · terracotta");
    ASSERT_TRUE(window);
    // The frame is set when the window is managed, a moment after the title can be read.
    std::optional<std::uint32_t> titleBar;
    QElapsedTimer clock;
    clock.start();
    while (!(titleBar = titleBarHeight(*desktop, *window)) && clock.elapsed() < 5'000) {
        QThread::msleep(5);
    }
    EXPECT_GT(titleBar.value_or(0), 0u);

    if (!host.waitForFinished(60'000)) {
        ADD_FAILURE() << "the host did not end";
        host.kill();
        host.waitForFinished(10'000);
    }
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    EXPECT_TRUE(host.readAllStandardOutput().contains("VERIFY PASS: "));

    for (const OrvelAccentPalette palette :
         {OrvelAccentPalette::terracotta, OrvelAccentPalette::ocean, OrvelAccentPalette::violet}) {
        const QImage capture(QDir(evidence.path()).filePath(QStringLiteral("dock-%1.png").arg(palette.rawValue())));
        ASSERT_EQ(capture.size(), QSize(640, 240)) << palette.rawValue().toStdString();
        // In the outer band of the 160-point icon, left of its middle.
        const QColor pixel = capture.pixelColor(58, 120);
        EXPECT_NEAR(pixel.hsvHueF(), palette.color().hsvHueF(), 0.03) << palette.rawValue().toStdString();
    }
}
