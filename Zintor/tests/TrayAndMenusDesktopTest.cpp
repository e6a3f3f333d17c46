// The application's tray icon, popover and key equivalents on a real X server: the
// controller over the X11 desktop, trayer as the tray host, keys and clicks through XTEST.
#include <Zintor/AppController.h>
#include <Zintor/X11DesktopServices.h>

#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <Trayer.h>
#include <XTestKeyboard.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using pellix::testing::processEventsUntil;

// Before the application object exists: a fresh user's folders, no session bus (the toolkit
// then docks its icon through XEmbed), the X11 platform.
[[maybe_unused]] const bool environment = [] {
    // Static, so that the folders outlast this function and remain until the program exits, when
    // they are removed.
    static QTemporaryDir home;
    for (const char* folder : {"config", "data", "cache", "runtime"}) {
        QDir().mkpath(home.filePath(QString::fromLatin1(folder)));
    }
    ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    qputenv("PELLIX_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    // A value set in the shell that runs the tests must not reach the application.
    qunsetenv("PELLIX_CLOUD_DRIVE");
    // An address where nothing listens makes the connection fail. Merely unsetting the variable
    // could let the D-Bus library look for a bus by itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pellix-no-bus");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

// Gives each test a newly launched controller without a tray; a test that needs one calls dock().
// Launch and shutdown follow the application's own order, and the journal records the steps the
// controller reports.
class TrayAndMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Otherwise closing the settings window, the last one open, would ask the application to
        // quit in the middle of a test.
        QApplication::setQuitOnLastWindowClosed(false);
        // The desktop comes first because the controller is built from its services. Holding it in
        // an optional puts off its construction until here.
        desktop_.emplace(PELLIX_KEY_GUARD);
        // As a login launch: the settings window stays closed until a test opens it.
        app_ = std::make_unique<Zintor::AppController>(desktop_->services(),
                                                       Zintor::LaunchContext{{QStringLiteral("Pellix")}, true});
        // Set before the launch is finished, so that steps reported during it are recorded too.
        app_->journal = [this](const QString& step) { journal_.push_back(step); };
        app_->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        // The menu is shared by the whole process and outlives the fixture, so an open popover
        // would carry over into the next test. The controller is then told to terminate while it
        // still exists, and the desktop goes after it. The tray, a member, is destroyed later
        // still.
        OrvelAppAppearance::OrvelMenu::shared().close();
        app_->applicationWillTerminate();
        app_.reset();
        desktop_.reset();
    }

    // Returns once the icon is really on show, so callers may click it straight away. A failed
    // assertion leaves this function alone, which is why callers that go on to use the icon wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void dock()
    {
        trayer_ = std::make_unique<pellix::testing::Trayer>("bottom");
        ASSERT_TRUE(trayer_->running());
        // trayer stands at the right end of its edge; before docking the icon sits at the origin.
        ASSERT_TRUE(processEventsUntil(
            [this] {
                return pellix::testing::Trayer::showsIconAt(app_->statusItem()->geometry(),
                                                            QGuiApplication::primaryScreen()->geometry());
            },
            10000))
            << "waited for the icon on show at the right of the tray; the toolkit places it at "
            << describe(app_->statusItem()->geometry());
    }

    // For failure messages: a 24 by 24 icon at 10, 20 reads "10,20 24x24".
    static std::string describe(const QRect& place)
    {
        return std::to_string(place.x()) + "," + std::to_string(place.y()) + " " + std::to_string(place.width()) + "x" +
               std::to_string(place.height());
    }

    // What the keyboard tap reports, for a failure message.
    std::string tapState() const
    {
        return std::string("installed ") + (app_->keyboard().isInstalled() ? "yes" : "no") + ", listening " +
               (app_->keyboard().isListening() ? "yes" : "no") + ", runtime error \"" +
               app_->preferences().runtimeError().value_or(QString()).toStdString() + "\"";
    }

    // Opens the popover from the icon and chooses the pause / resume row by keyboard. Both
    // buttons open it; two presses of one button in quick succession would be a double click.
    void choosePauseResume(std::uint8_t button)
    {
        // Asked for on each call, because the icon may have moved in the tray since the last one.
        const QPoint icon = app_->statusItem()->geometry().center();
        input_.movePointer(icon.x(), icon.y());
        // The button is held down until the popover is seen, so it is the press that has to open
        // it and not the release.
        input_.pressButton(button);
        ASSERT_TRUE(processEventsUntil([] {
            QWidget* popover = OrvelAppAppearance::OrvelMenu::shared().popover();
            return popover && popover->isVisible();
        })) << "waited for the popover after pressing button "
            << int(button) << " on the icon at " << describe(app_->statusItem()->geometry())
            << "; buttons the application saw down: " << int(QGuiApplication::mouseButtons());
        input_.releaseButton(button);
        // Keys are not typed until the application has seen the release; otherwise they could
        // reach it while it still counts the button as down.
        ASSERT_TRUE(processEventsUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }))
            << "waited for the application to see button " << int(button) << " go up";
        // Two steps down reach the pause / resume row and Return chooses it, so adding or moving
        // rows in the popover changes what these keys choose.
        input_.type(XK_Down);
        input_.type(XK_Down);
        input_.type(XK_Return);
        ASSERT_TRUE(processEventsUntil([] { return !OrvelAppAppearance::OrvelMenu::shared().popover(); }))
            << "waited for the popover to close on Down, Down, Return";
    }

    void typeWithControl(xcb_keysym_t key)
    {
        // Control goes down before the key and up after it, so that the key arrives with the
        // modifier held and Control does not stay down for later input.
        input_.press(XK_Control_L);
        input_.type(key);
        input_.release(XK_Control_L);
    }

    // Being visible is not enough: XTEST keys go to whichever window has the focus, so tests wait
    // for this before they type.
    bool settingsActive() const
    {
        QWidget* settings = app_->settingsWindow();
        return settings && settings->isVisible() && QApplication::activeWindow() == settings;
    }

    // Counts journal entries equal to the whole text, not those that contain it.
    int count(const QString& step) const { return static_cast<int>(journal_.count(step)); }

    pellix::testing::XTestKeyboard input_;
    // Declared before the controller that uses it, so that it would also be destroyed after it.
    std::optional<Zintor::X11DesktopServices> desktop_;
    std::unique_ptr<Zintor::AppController> app_;
    std::unique_ptr<pellix::testing::Trayer> trayer_;
    QStringList journal_;
};

TEST_F(TrayAndMenus, WithoutATrayTheIconIsReadyAndDocksWhenOneStarts)
{
    // The test means something only if no tray is running yet, including one left by another test.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QSystemTrayIcon* icon = app_->statusItem();
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Pellix · 首字母切换"));
    EXPECT_EQ(OrvelAppAppearance::OrvelStatusMenu::menu(icon), app_->statusMenu());
    EXPECT_TRUE(icon->isVisible());

    dock();
    // Docking must keep the same icon object, since its tooltip and menu were set on that one.
    EXPECT_EQ(app_->statusItem(), icon);
}

TEST_F(TrayAndMenus, PauseThroughThePopoverLetsSuperTabReachTheFocusedWindow)
{
    ASSERT_NO_FATAL_FAILURE(dock());
    // Established first, so that the tap found removed below is the effect of the pause and not of
    // a failed start.
    ASSERT_TRUE(app_->keyboard().isListening()) << tapState();
    ASSERT_NO_FATAL_FAILURE(choosePauseResume(1));
    // Pausing has to show in three places: the stored preference, the tick of the menu item and
    // the keyboard tap itself.
    EXPECT_FALSE(app_->preferences().enabled());
    EXPECT_FALSE(app_->enabledItem()->isChecked());
    EXPECT_FALSE(app_->keyboard().isInstalled()) << tapState();

    auto fixture = pellix::testing::FixtureClient::start({"--class", "Focused"});
    ASSERT_TRUE(fixture);
    const std::uint32_t window = fixture->windows().front();
    input_.focus(window);
    // Typing waits until the window reports the focus, as keys sent earlier could go to another
    // window.
    ASSERT_TRUE(fixture->waitForLine("focus-in " + std::to_string(window)));
    // Super is held across the Tab, the combination the running application would keep for itself.
    input_.press(XK_Super_L);
    input_.type(XK_Tab);
    input_.release(XK_Super_L);
    // The window prints key codes, which depend on the keyboard layout, so the code for Tab is
    // looked up rather than written out.
    const std::string tabLine = "key " + std::to_string(window) + " " + std::to_string(input_.keycode(XK_Tab));
    EXPECT_TRUE(fixture->waitForLine(tabLine)) << "waited for \"" << tabLine << "\"; the window printed:\n"
                                               << fixture->printed();
    fixture->stop();

    // The other mouse button this time, which covers both ways to open the popover. The same row
    // now resumes.
    ASSERT_NO_FATAL_FAILURE(choosePauseResume(3));
    EXPECT_TRUE(app_->preferences().enabled());
    EXPECT_TRUE(app_->enabledItem()->isChecked());
    EXPECT_TRUE(app_->keyboard().isListening()) << tapState();
}

TEST_F(TrayAndMenus, KeyEquivalentsTypedIntoTheSettingsWindow)
{
    app_->showSettings();
    ASSERT_TRUE(processEventsUntil([this] { return settingsActive(); }));

    // Taken after the window was opened, as that may already have been recorded. If the count is 1
    // here, Control and comma must bring it to 2.
    const int shown = count(QStringLiteral("showSettings"));
    typeWithControl(XK_comma);
    ASSERT_TRUE(processEventsUntil([&] { return count(QStringLiteral("showSettings")) == shown + 1; }));

    typeWithControl(XK_w);
    ASSERT_TRUE(processEventsUntil([this] { return !app_->settingsWindow()->isVisible(); }));
    // Control and W closes the window and leaves the application running, so no termination may
    // have been recorded.
    EXPECT_EQ(count(QStringLiteral("terminate 0")), 0);

    // Opened again because Control and Q has to be typed into an active window of the application.
    app_->showSettings();
    ASSERT_TRUE(processEventsUntil([this] { return settingsActive(); }));
    typeWithControl(XK_q);
    // Looks for the recorded request to terminate. The test process itself goes on, and TearDown
    // still shuts the controller down.
    EXPECT_TRUE(processEventsUntil([this] { return count(QStringLiteral("terminate 0")) == 1; }));
}

}  // namespace
