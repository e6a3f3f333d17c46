// The built application among hostile desktop data in its private folders: whatever sits
// where icon themes are looked for, the settings window shows, Super+Tab opens the panel,
// Escape closes it and a termination ends the process.
#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <PellixProcess.h>
#include <SwitcherPanelProbe.h>
#include <XTestKeyboard.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using pellix::testing::FixtureClient;
using pellix::testing::processEventsUntil;
using pellix::testing::switchOnceListening;
using pellix::testing::waitForPanel;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, escape = 0xff1b;

// A FIFO that no one writes: a reader that opens it without care waits for ever.
void makeFifo(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

TEST(HostileDesktopDataDesktopTest, FifosWhereIconThemesAreReadHoldUpNothing)
{
    pellix::testing::Sandbox sandbox;
    const QString home = sandbox.path("home"), data = sandbox.path("data"), config = sandbox.path("config");
    // The theme chosen in the GTK settings, the fallbacks every toolkit reads, and the cursor theme.
    for (const QString& fifo : {home + "/.icons/hicolor/index.theme", home + "/.icons/Hostile/index.theme",
                                home + "/.icons/default/index.theme", data + "/icons/hicolor/index.theme",
                                data + "/icons/Adwaita/index.theme", data + "/pixmaps/application-x-executable.png"}) {
        makeFifo(fifo);
    }
    ASSERT_TRUE(QDir().mkpath(config + "/gtk-3.0"));
    QFile settings(config + "/gtk-3.0/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\ngtk-icon-theme-name=Hostile\n");
    settings.close();

    // A Plasma session, whose settings Qt's own theme would read.
    makeFifo(config + "/kdeglobals");
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    // Started by hand, so that its settings window opens too, with the cursors of its controls.
    pellix::testing::Pellix pellix(environment, {});
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(sandbox.socket()); }, 10000))
        << "Pellix never became ready";
    std::vector<std::unique_ptr<FixtureClient>> clients;
    for (const char* name : {"Alpha", "Bravo"}) {
        auto client = FixtureClient::start({"--class", name, "--title", name});
        ASSERT_TRUE(client);
        clients.push_back(std::move(client));
    }
    pellix::testing::XTestKeyboard keyboard;
    const pid_t pid = static_cast<pid_t>(pellix.pid());
    EXPECT_TRUE(pellix::testing::waitUntil(
        [&] { return pellix::testing::visibleClientWindows(keyboard.connection(), keyboard.root(), pid) == 1; }, 10s))
        << "the settings window never showed";
    keyboard.focus(clients.back()->windows().front());
    // The first session has no icons yet: the placeholder is painted.
    ASSERT_TRUE(switchOnceListening(keyboard, pid, 10s)) << "no session opened and closed";
    clients.back()->forgetLines();
    // The second takes them from the cache; now listening, Pellix lets no key of it through.
    keyboard.press(superL);
    keyboard.type(tab);
    EXPECT_TRUE(waitForPanel(keyboard, pid, true, 5s)) << "the panel never showed";
    keyboard.type(escape);
    keyboard.release(superL);
    EXPECT_TRUE(waitForPanel(keyboard, pid, false, 5s)) << "the panel never closed";
    // Super itself is the focused window's to see; Tab and Escape belonged to the session.
    const std::string window = std::to_string(clients.back()->windows().front());
    for (const xcb_keysym_t key : {tab, escape}) {
        const std::string leaked = "key " + window + " " + std::to_string(keyboard.keycode(key));
        for (const std::string& line : clients.back()->lines()) {
            EXPECT_NE(line, leaked) << "the gesture reached the focused window";
        }
    }
    EXPECT_EQ(pellix.stop(), 0) << "a termination did not end Pellix in order";
}

}  // namespace
