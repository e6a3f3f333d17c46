// Switching end to end on a real X server: Super and Tab typed through XTEST reach the
// keyboard tap of the application controller as it ships, its switcher opens a session over
// the fixture applications, the panel shows it, and the release brings the chosen
// application to the front.
#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <ShippedApplication.h>
#include <XTestKeyboard.h>

#include <platform/x11/X11Workspace.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pellix::testing::FixtureClient;
using pellix::testing::processEventsUntil;
using pellix::testing::ShippedApplication;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, escape = 0xff1b, letterA = 'a', f5 = 0xffc2, right = 0xff53,
                       returnKey = 0xff0d;

struct Application {
    std::string windowClass;
    std::string entryName;  // the name its desktop entry gives it
    QColor iconColour;
};

// Alpha, Bravo and Charlie, activated in that order: the most recent first is Charlie,
// Bravo, Alpha. Each has a desktop entry with a name and an icon of its own, in a data
// folder of the test's, so nothing installed on the machine is matched.
class SwitchRoadDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        const std::vector<Application> applications = {{"Alpha", "Alpha Editor", Qt::red},
                                                       {"Bravo", "Bravo Mail", Qt::green},
                                                       {"Charlie", "Charlie Maps", Qt::blue}};
        QDir(dataHome.path()).mkpath("applications");
        for (const auto& application : applications)
            writeEntry(application);
        setenv("XDG_DATA_HOME", qPrintable(dataHome.path()), 1);
        setenv("XDG_DATA_DIRS", qPrintable(dataHome.filePath("none")), 1);

        road = std::make_unique<ShippedApplication>();
        ASSERT_TRUE(road->start());
        // Added after the controller's observers, so it is told after them.
        road->workspace().addObserver(platform::WorkspaceEvent::applicationActivated,
                                      [this](const std::shared_ptr<platform::RunningApplication>& application) {
                                          if (application)
                                              activated.push_back(application->processIdentifier());
                                      });
        for (const auto& application : applications) {
            auto client = FixtureClient::start({"--class", application.windowClass, "--title", application.entryName});
            ASSERT_TRUE(client);
            clients.push_back(std::move(client));
        }
        for (const auto& client : clients)
            ASSERT_TRUE(bringToFront(client->pid()));
    }

    void TearDown() override
    {
        if (road)
            road->app().switcher().dismiss();
        road.reset();
        clients.clear();
    }

    void writeEntry(const Application& application)
    {
        const QString icon = dataHome.filePath(QString::fromStdString(application.windowClass) + ".png");
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(application.iconColour);
        ASSERT_TRUE(image.save(icon));
        QFile entry(dataHome.filePath("applications/" + QString::fromStdString(application.windowClass).toLower() +
                                      ".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(
            QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=fixture\nIcon=%2\nStartupWMClass=%3\n")
                .arg(QString::fromStdString(application.entryName), icon,
                     QString::fromStdString(application.windowClass))
                .toUtf8());
    }

    pid_t frontPid()
    {
        auto front = road->workspace().frontmostApplication();
        return front ? front->processIdentifier() : 0;
    }

    // Activates the application and waits until the controller has taken note of it.
    bool bringToFront(pid_t pid)
    {
        auto application = road->workspace().runningApplication(pid);
        if (!application || !application->activate())
            return false;
        if (!processEventsUntil([&] { return !activated.empty() && activated.back() == pid; }))
            return false;
        // The controller records it on a later turn of the loop: once a task posted now has
        // run, so has that.
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
        return processEventsUntil([&] { return ran; });
    }

    // Waits until the application is in front; says which one is when it is not.
    ::testing::AssertionResult comesToFront(pid_t pid)
    {
        if (processEventsUntil([&] { return frontPid() == pid; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "waited for pid " << pid << " to come to the front; in front: pid " << frontPid()
               << (road->app().switcher().session() ? ", a session open" : "");
    }

    // Waits until the switch is over: no session, and the tap has let the keyboard go.
    bool switchEnded()
    {
        return processEventsUntil([&] { return road->isIdle(); });
    }

    pid_t pidOf(std::size_t index) const { return clients.at(index)->pid(); }

    QTemporaryDir dataHome;
    std::vector<pid_t> activated;
    std::vector<std::unique_ptr<FixtureClient>> clients;
    std::unique_ptr<ShippedApplication> road;
    pellix::testing::XTestKeyboard keyboard;
};

TEST_F(SwitchRoadDesktopTest, TheSessionListsTheMostRecentFirstWithTheEntriesNamesAndIcons)
{
    ASSERT_TRUE(road->app().switcher().openSession(false));
    const auto& apps = road->app().switcher().session()->apps();
    std::vector<std::string> names;
    for (const auto& app : apps) {
        if (app.id() == pidOf(0) || app.id() == pidOf(1) || app.id() == pidOf(2))
            names.push_back(app.name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Charlie Maps", "Bravo Mail", "Alpha Editor"}));
    EXPECT_EQ(road->app().switcher().session()->selectedID(), pidOf(1));

    // The icons arrive on a later turn of the main loop, from the entries' files.
    ASSERT_TRUE(processEventsUntil([&] { return road->app().panel().model().icons().contains(pidOf(0)); }));
    EXPECT_EQ(road->app().panel().model().icons().value(pidOf(0)).pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(road->app().panel().model().icons().value(pidOf(2)).pixelColor(32, 32), QColor(Qt::blue));

    // Bravo quits while the panel is open: its tile goes, and Alpha, which took its place,
    // is selected.
    const pid_t bravo = pidOf(1);
    clients.at(1)->stop();
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& session = road->app().switcher().session();
        return session && std::none_of(session->apps().begin(), session->apps().end(),
                                       [&](const ZintorCore::AppEntry& app) { return app.id() == bravo; });
    }));
    EXPECT_EQ(road->app().switcher().session()->selectedID(), pidOf(0));
}

TEST_F(SwitchRoadDesktopTest, SuperTabReleaseBringsThePreviousApplication)
{
    keyboard.press(superL);
    keyboard.type(tab);
    ASSERT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); }));
    EXPECT_TRUE(road->app().panel().window()->isVisible());
    keyboard.release(superL);

    ASSERT_TRUE(comesToFront(pidOf(1)));
    EXPECT_TRUE(switchEnded());
    EXPECT_FALSE(road->app().panel().window()->isVisible());
}

TEST_F(SwitchRoadDesktopTest, TwoTabsBringTheOneBefore)
{
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type(tab);
    keyboard.release(superL);

    ASSERT_TRUE(comesToFront(pidOf(0)));
    EXPECT_TRUE(switchEnded());
}

TEST_F(SwitchRoadDesktopTest, AKeyPassedOnRightBeforeTheReleaseStillEndsTheSession)
{
    // Passing the key lets the keyboard go for a moment; the Super release right behind it
    // goes by unseen, and the tap must learn of it when it holds the keyboard again.
    const xcb_keysym_t passed[] = {f5, right, returnKey, f5, right, returnKey};
    pid_t previous = pidOf(1), front = pidOf(2);
    for (const xcb_keysym_t key : passed) {
        SCOPED_TRACE(key);
        keyboard.press(superL);
        keyboard.type(tab);
        ASSERT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); }));
        keyboard.strokes({{true, key}, {false, key}, {false, superL}});
        ASSERT_TRUE(comesToFront(previous));
        EXPECT_TRUE(switchEnded());
        std::swap(previous, front);
    }
}

TEST_F(SwitchRoadDesktopTest, ALetterWithOneMatchSwitchesAtOnce)
{
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type(letterA);
    // Super is still held: the application comes to the front and the panel goes without
    // waiting for the release.
    ASSERT_TRUE(comesToFront(pidOf(0)));
    EXPECT_TRUE(processEventsUntil([&] { return !road->app().switcher().session(); })) << "the panel stays";
    keyboard.release(superL);
    EXPECT_TRUE(switchEnded());
}

TEST_F(SwitchRoadDesktopTest, EscapeChangesNothing)
{
    int activations = 0;
    road->app().switcher().onActivationRequest = [&](ZintorCore::ProcessID) { ++activations; };
    keyboard.press(superL);
    keyboard.type(tab);
    ASSERT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); }));
    keyboard.type(escape);
    keyboard.release(superL);

    EXPECT_TRUE(switchEnded());
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(frontPid(), pidOf(2));
}

TEST_F(SwitchRoadDesktopTest, AnApplicationWithEveryWindowMinimisedComesBackWithAWindow)
{
    auto windows = platform::makeX11WindowAccess();
    ASSERT_TRUE(windows);
    const std::uint32_t bravoWindow = clients.at(1)->windows().front();
    pellix::testing::requestMinimize(bravoWindow);
    ASSERT_TRUE(processEventsUntil([&] { return windows->isMinimized(bravoWindow) == true; }));

    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);

    ASSERT_TRUE(comesToFront(pidOf(1)));
    EXPECT_EQ(windows->isMinimized(bravoWindow), false);
    EXPECT_TRUE(switchEnded());
}

TEST_F(SwitchRoadDesktopTest, AProgramThatRefusesTheFocusComesToTheFrontByRaising)
{
    auto clock = FixtureClient::start({"--class", "Dclock", "--no-input"});
    ASSERT_TRUE(clock);
    std::vector<ZintorCore::ApplicationActivationFailure> failures;
    road->app().switcher().onFailure = [&](ZintorCore::ApplicationActivationFailure failure) {
        failures.push_back(failure);
    };

    // Its letter alone chooses it; the panel goes once the activation is confirmed.
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type('d');
    ASSERT_TRUE(processEventsUntil([&] { return !road->app().switcher().session() && frontPid() == clock->pid(); }));
    keyboard.release(superL);
    EXPECT_TRUE(switchEnded());
    EXPECT_TRUE(failures.empty());

    // The user chose it last: the next switch goes back to the one before.
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    ASSERT_TRUE(comesToFront(pidOf(2)));
    EXPECT_TRUE(switchEnded());
    EXPECT_TRUE(failures.empty());
}

TEST_F(SwitchRoadDesktopTest, AHostileClientBesideCostsTheSwitchNothing)
{
    auto icons = FixtureClient::start({"--windows", "4", "--hostile-icon", "2000:16384", "--class", "Icons"}, 30s);
    auto flipper = FixtureClient::start({"--windows", "2", "--flip-types", "--class", "Flip"});
    // WM_CLASS is Latin-1: C0 and C1 controls are what it can carry.
    auto names = FixtureClient::start({"--class", "Ev\nil\tNa\x01me\x85\x9b", "--instance", "evil"});
    ASSERT_TRUE(icons && flipper && names);
    // Each took the focus when it was mapped.
    ASSERT_TRUE(comesToFront(names->pid()));
    ASSERT_TRUE(bringToFront(pidOf(2)));

    for (int round = 0; round < 2; ++round) {
        keyboard.press(superL);
        keyboard.type(tab);
        ASSERT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); })) << round;
        EXPECT_TRUE(road->app().panel().window()->isVisible());
        const auto& apps = road->app().switcher().session()->apps();
        const auto evil = std::find_if(apps.begin(), apps.end(),
                                       [&](const ZintorCore::AppEntry& app) { return app.id() == names->pid(); });
        ASSERT_NE(evil, apps.end());
        EXPECT_EQ(evil->name(), "EvilName");
        const pid_t chosen = road->app().switcher().session()->selectedID().value_or(0);
        keyboard.release(superL);
        ASSERT_TRUE(comesToFront(chosen)) << round;
        EXPECT_TRUE(switchEnded());
        ASSERT_TRUE(bringToFront(pidOf(2)));
    }
}

TEST_F(SwitchRoadDesktopTest, AFifoWhereADesktopEntryWasBlocksNothing)
{
    const QString entry = dataHome.filePath("applications/bravo.desktop");
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_EQ(mkfifo(qPrintable(entry), 0600), 0);

    // The entry's icon is read when the panel first shows Bravo.
    keyboard.press(superL);
    keyboard.type(tab);
    ASSERT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return road->app().panel().model().icons().contains(pidOf(0)); }));
    keyboard.release(superL);
    ASSERT_TRUE(comesToFront(pidOf(1)));
    EXPECT_TRUE(switchEnded());
}

}  // namespace

namespace {

TEST_F(SwitchRoadDesktopTest, WhilePausedSuperTabReachesTheFocusedWindow)
{
    road->app().toggleEnabled();
    ASSERT_FALSE(road->app().keyboard().isInstalled());
    const std::uint32_t window = clients.at(2)->windows().front();
    keyboard.focus(window);
    ASSERT_TRUE(clients.at(2)->waitForLine("focus-in " + std::to_string(window)));

    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    const std::string tabLine = "key " + std::to_string(window) + " " + std::to_string(keyboard.keycode(tab));
    EXPECT_TRUE(clients.at(2)->waitForLine(tabLine)) << "waited for \"" << tabLine << "\"; the window printed:\n"
                                                     << clients.at(2)->printed();
    EXPECT_FALSE(road->app().switcher().session().has_value());

    // Resumed, the same keys open the switcher again.
    road->app().toggleEnabled();
    ASSERT_TRUE(road->app().keyboard().isInstalled());
    keyboard.press(superL);
    keyboard.type(tab);
    EXPECT_TRUE(processEventsUntil([&] { return road->app().switcher().session().has_value(); }));
    keyboard.release(superL);
    EXPECT_TRUE(switchEnded());
}

}  // namespace
