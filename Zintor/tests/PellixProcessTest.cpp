// The built application as a user starts it: each copy in a private home and runtime folder,
// on the test desktop, stopped by pid.

#include <EventLoopWait.h>
#include <PellixProcess.h>
#include <Trayer.h>

#include <FixtureClient.h>
#include <XTestKeyboard.h>

#include <QDir>
#include <QPoint>
#include <QRect>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using pellix::testing::Pellix;
using pellix::testing::pellixExecutable;
using pellix::testing::processEventsUntil;
using pellix::testing::Sandbox;

bool waitForFile(const QString& path)
{
    return processEventsUntil([&] { return QFile::exists(path); }, 10000);
}

// The process's windows on screen, with their place in root coordinates.
std::vector<QRect> visibleWindows(qint64 pid)
{
    std::vector<QRect> places;
    for (const pellix::testing::WindowPlace& window : pellix::testing::viewableWindowsOf(static_cast<pid_t>(pid))) {
        places.emplace_back(window.x, window.y, window.width, window.height);
    }
    return places;
}

// Whether a window of the process is on screen.
bool showsWindow(qint64 pid)
{
    return !visibleWindows(pid).empty();
}

TEST(PellixProcessTest, WithoutADisplayTheUpdaterModesRunAndANormalLaunchSaysWhatIsMissing)
{
    Sandbox sandbox;
    Pellix archiveCheck(sandbox,
                        {QStringLiteral("--verify-update-archive"),
                         sandbox.path("tmp") + QStringLiteral("/missing.zip"), QStringLiteral("1.0.0"),
                         QStringLiteral("1"), QString(64, u'0')},
                        false);
    EXPECT_EQ(archiveCheck.waitForExit(), 1);
    const QString archiveError = archiveCheck.errorOutput();
    EXPECT_TRUE(archiveError.startsWith(QStringLiteral("UPDATE VERIFY FAILED"))) << archiveError.toStdString();
    EXPECT_FALSE(archiveError.contains(QStringLiteral("display"))) << archiveError.toStdString();

    Pellix normal(sandbox, {}, false);
    EXPECT_EQ(normal.waitForExit(), 1);
    const QString normalError = normal.errorOutput();
    EXPECT_EQ(normalError.count(u'\n'), 1) << normalError.toStdString();
    EXPECT_TRUE(normalError.contains(QStringLiteral("X11 display"))) << normalError.toStdString();
    EXPECT_FALSE(QFile::exists(sandbox.socket()));
}

struct PlatformCase {
    const char* name;
    const char* platformVariable;  // null: left unset
    QStringList arguments;
};

// Pellix needs xcb and its display; whatever else it is given, it says so in one line.
TEST(PellixProcessTest, AnotherPlatformOrAnUnreachableDisplayIsRefusedInOneLine)
{
    const std::vector<PlatformCase> cases{
        {"offscreen plugin with a display", "offscreen", {}},
        {"minimal plugin with a display", "minimal", {}},
        {"a plugin that does not exist", nullptr, {QStringLiteral("-platform"), QStringLiteral("nope")}},
        {"a display that does not exist", nullptr, {QStringLiteral("-display"), QStringLiteral("nowhere:0")}},
        {"the same, spelt with two dashes", nullptr, {QStringLiteral("--display"), QStringLiteral("nowhere:0")}},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        QProcessEnvironment environment = sandbox.environment();
        if (c.platformVariable) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platformVariable));
        }
        Pellix copy(environment, c.arguments + QStringList{QStringLiteral("--launched-as-login-item")});
        EXPECT_EQ(copy.waitForExit(), 1) << "ended by a signal, or still running";
        const QString error = copy.errorOutput();
        EXPECT_EQ(error.count(u'\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Pellix needs "))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(sandbox.socket()));
    }
}

TEST(PellixProcessTest, TheUpdateHelperEndsWithZeroWithoutADisplay)
{
    // The helper acts on its own bundle, so it runs from a copy.
    Sandbox sandbox;
    const QString staged = sandbox.path("cache") + QStringLiteral("/Pellix.app");
    const QString built = QFileInfo(pellixExecutable()).dir().absoluteFilePath(QStringLiteral(".."));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), QDir(built).absolutePath(), staged});
    ASSERT_TRUE(copy.waitForFinished(20000) && copy.exitCode() == 0);
    QProcess gone;
    gone.start(QStringLiteral("true"));
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));

    Pellix helper(sandbox,
                  {QStringLiteral("--orvel-update-helper"),
                   sandbox.path("home") + QStringLiteral("/Applications/Pellix.app"), QString::number(gonePid)},
                  false, staged + QStringLiteral("/bin/Pellix"));
    EXPECT_EQ(helper.waitForExit(30000), 0);
    EXPECT_FALSE(helper.errorOutput().contains(QStringLiteral("display")));
}

TEST(PellixProcessTest, OfTwoCopiesStartedTogetherExactlyOneStays)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Sandbox sandbox;
        std::vector<std::unique_ptr<Pellix>> copies;
        copies.push_back(std::make_unique<Pellix>(sandbox, QStringList{QStringLiteral("--launched-as-login-item")}));
        copies.push_back(std::make_unique<Pellix>(sandbox, QStringList{QStringLiteral("--launched-as-login-item")}));
        ASSERT_TRUE(processEventsUntil([&] { return !copies[0]->running() || !copies[1]->running(); }, 15000));
        const int ended = copies[0]->running() ? 1 : 0;
        EXPECT_EQ(copies[ended]->waitForExit(0), 0);
        EXPECT_EQ(copies[ended]->errorOutput(), QString());
        EXPECT_TRUE(copies[1 - ended]->running());
        EXPECT_EQ(copies[1 - ended]->stop(), 0) << "a terminated copy ends through its orderly quit";
    }
}

TEST(PellixProcessTest, ASecondLaunchMakesTheFirstShowItsSettings)
{
    // The copies find each other from the user alone: neither the session's runtime variable
    // nor the depth of the runtime folder comes between them.
    struct Case {
        const char* label;
        QString runtimeName;
        bool firstHasSessionVariable;
        bool secondHasSessionVariable;
    };
    const Case cases[] = {
        {"as a desktop starts both", QStringLiteral("runtime"), true, true},
        {"the second without XDG_RUNTIME_DIR", QStringLiteral("runtime"), true, false},
        {"the first without XDG_RUNTIME_DIR", QStringLiteral("runtime"), false, true},
        {"a runtime folder too deep for a socket address", QStringLiteral("runtime-") + QString(110, u'd'), true, true},
    };
    // Private, as another login's runtime folder is.
    const QTemporaryDir otherRuntime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sandbox sandbox(c.runtimeName);
        const auto environment = [&](bool withSessionVariable) {
            QProcessEnvironment environment = sandbox.environment();
            if (!withSessionVariable) {
                environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            } else if (!c.firstHasSessionVariable || !c.secondHasSessionVariable) {
                environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
            }
            return environment;
        };
        Pellix first(environment(c.firstHasSessionVariable), {QStringLiteral("--launched-as-login-item")});
        ASSERT_TRUE(waitForFile(sandbox.socket()));
        EXPECT_FALSE(showsWindow(first.pid())) << "a login launch opens no window";

        Pellix second(environment(c.secondHasSessionVariable), {});
        EXPECT_EQ(second.waitForExit(), 0);
        EXPECT_TRUE(processEventsUntil([&] { return showsWindow(first.pid()); }, 10000));
        EXPECT_EQ(first.stop(), 0);
    }
}

TEST(PellixProcessTest, ACopyThatEndsBecauseAnotherRunsLeavesTheSyncedFileAlone)
{
    Sandbox sandbox;
    const QString drive = sandbox.path("home") + QStringLiteral("/Cloud");
    ASSERT_TRUE(QDir().mkpath(drive));
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("PELLIX_CLOUD_DRIVE"), drive);
    Pellix first(environment, {QStringLiteral("--launched-as-login-item")});
    ASSERT_TRUE(waitForFile(sandbox.socket()));

    // Sync is switched on in the settings file after the first copy read it: a copy started
    // now would begin syncing, if it got so far.
    QFile settings(sandbox.path("config") + QStringLiteral("/Pellix/com.corvane.zintor.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(R"({"iCloudSyncEnabled": true})");
    settings.close();

    Pellix second(environment, {});
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_FALSE(QFileInfo::exists(drive + QStringLiteral("/Pellix"))) << "the ending copy made the synced folder";
    EXPECT_EQ(first.stop(), 0);
}

TEST(PellixProcessTest, ANormalLaunchBesideAPreviewReopensThePreview)
{
    Sandbox sandbox;
    Pellix preview(sandbox, {QStringLiteral("--preview")});
    ASSERT_TRUE(waitForFile(sandbox.socket()));
    Pellix normal(sandbox, {});
    EXPECT_EQ(normal.waitForExit(), 0);
    EXPECT_TRUE(preview.running());
    EXPECT_EQ(preview.stop(), 0);
}

// Whether the screen shows more than one colour in the place: the toolkit has drawn something
// there, so it has taken the window in and will answer a press on it.
bool showsADrawing(const QRect& place)
{
    pellix::testing::XTestKeyboard display;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        display.connection(),
        xcb_get_image(display.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(),
                      static_cast<std::int16_t>(place.x()), static_cast<std::int16_t>(place.y()),
                      static_cast<std::uint16_t>(place.width()), static_cast<std::uint16_t>(place.height()), ~0u),
        nullptr);
    if (!image) {
        return false;
    }
    const int length = xcb_get_image_data_length(image);
    const std::uint8_t* data = xcb_get_image_data(image);
    bool varied = false;
    for (int i = 4; i + 4 <= length && !varied; i += 4) {
        varied = std::memcmp(data, data + i, 3) != 0;
    }
    std::free(image);
    return varied;
}

// The middle of the process's docked tray icon: its only visible window after a login launch.
std::optional<QPoint> trayIconCentre(qint64 pid)
{
    const std::vector<QRect> windows = visibleWindows(pid);
    // Undocked, the icon's window would stand at the origin; trayer is on the right.
    if (windows.size() != 1 || windows.front().x() < 100 || windows.front().isEmpty()) {
        return std::nullopt;
    }
    return windows.front().center();
}

TEST(PellixProcessTest, QuitChosenByKeyboardInTheTrayPopoverEndsWithZero)
{
    // Without a session bus the toolkit docks its icon in trayer through XEmbed.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pellix-no-bus");
    Sandbox sandbox;
    pellix::testing::Trayer trayer("bottom");
    ASSERT_TRUE(trayer.running());
    Pellix pellix(sandbox, {QStringLiteral("--launched-as-login-item")});
    std::optional<QPoint> icon;
    ASSERT_TRUE(processEventsUntil([&] { return (icon = trayIconCentre(pellix.pid())).has_value(); }, 15000));
    // Docked before it is drawn: a press on an icon the toolkit has not taken in yet goes unheard.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const std::vector<QRect> windows = visibleWindows(pellix.pid());
            return windows.size() == 1 && showsADrawing(windows.front());
        },
        10000))
        << "waited for the docked icon to be drawn";

    // The press opens the popover, as a user's hand would hold it a moment before letting go.
    pellix::testing::XTestKeyboard input;
    input.movePointer(icon->x(), icon->y());
    input.pressButton(1);
    // The popover is the process's second visible window; once it is drawn it has the keys.
    const auto popoverDrawn = [&] {
        const std::vector<QRect> windows = visibleWindows(pellix.pid());
        return windows.size() >= 2 && std::any_of(windows.begin(), windows.end(), [&](const QRect& window) {
                   return !window.contains(*icon) && showsADrawing(window);
               });
    };
    ASSERT_TRUE(processEventsUntil(popoverDrawn, 10000))
        << "waited for the popover to be drawn after a press at " << icon->x() << "," << icon->y()
        << "; windows on screen: " << visibleWindows(pellix.pid()).size() << ", still running: " << pellix.running();
    input.releaseButton(1);
    // Up wraps to its last row, quit.
    input.type(XK_Up);
    input.type(XK_Return);
    EXPECT_EQ(pellix.waitForExit(), 0);
}

}  // namespace
