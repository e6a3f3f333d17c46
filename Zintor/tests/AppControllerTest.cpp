/*
 * Runs the application controller against simulated desktop services and checks what it does at
 * launch, while running and at termination. The controller and the fake instance registry write
 * their steps into one journal, so a test can check the order across both. Nothing happens by
 * itself: tasks for the main queue wait for runMainQueue(), and timers wait for
 * scheduler.advance(). A test sets the simulated state first, then launches, because the launch
 * already reads it.
 */
#include <Zintor/AppController.h>

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>
#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedAccessibilityTrust.h>
#include <platform/simulated/SimulatedDesktop.h>
#include <platform/simulated/SimulatedKeyEventThread.h>
#include <platform/simulated/SimulatedKeyboardLayout.h>
#include <platform/simulated/SimulatedLoginItem.h>
#include <platform/simulated/SimulatedWindowServer.h>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QImage>
#include <QTemporaryDir>

#include <deque>

namespace {

using Claim = platform::InstanceRegistry::Claim;
using Failure = ZintorCore::ApplicationActivationFailure;
using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::Not;

using Journal = std::vector<QString>;

// Answers the claim with whatever the test chose and records each request. The "registry." prefix
// tells these entries from the controller's own steps in the same journal.
class FakeInstanceRegistry final : public platform::InstanceRegistry {
public:
    explicit FakeInstanceRegistry(Journal& journal) : journal_(journal) {}

    Claim claim() override
    {
        journal_.push_back(QStringLiteral("registry.claim"));
        return answer;
    }
    bool askHolderToReopen() override
    {
        journal_.push_back(QStringLiteral("registry.askHolderToReopen"));
        return true;
    }
    QString failure() const override { return QStringLiteral("the runtime folder is open to other users"); }

    // Must be changed before launch() to take effect, as the claim is made during the launch.
    Claim answer = Claim::held;

private:
    Journal& journal_;
};

// Holds the simulated services and the controller under test. The services outlive a single
// controller, so a test can launch several times in a row and stored settings, journal entries and
// applied appearances carry over.
class AppControllerTest : public testing::Test {
protected:
    AppControllerTest()
    {
        // Each test starts with two running applications, Alpha in front and Beta behind it.
        for (const auto& [pid, name, front] : {std::tuple{100, "Alpha", true}, {200, "Beta", false}}) {
            platform::SimulatedApplication application;
            application.pid = pid;
            application.name = QString::fromLatin1(name);
            application.active = front;
            desktop.add(application);
        }
    }

    // Builds a controller without launching it. A second call constructs the new controller before
    // the old one is destroyed, and references returned earlier are then no longer valid.
    Zintor::AppController& make(QStringList switches = {}, bool launchedAsLoginItem = false)
    {
        auto keyThread = std::make_unique<platform::SimulatedKeyEventThread>();
        // The raw pointer is taken before the move below, after which keyThread is empty. It lets
        // the test send keys to the thread that the controller was given.
        keyboard = keyThread.get();
        // The program's path takes the first place, as in a command line, so the test's switches
        // follow it.
        switches.prepend(QStringLiteral("/app/Pellix.app/bin/Pellix"));
        // Tasks meant for the main queue are stored instead of run, which lets a test look at the
        // state between a key press and its handling.
        controller = std::make_unique<Zintor::AppController>(
            Zintor::DesktopServices{desktop.workspace(), windowServer, desktop.windowAccess(), std::move(keyThread),
                                    layout,
                                    [this](std::function<void()> task) { mainQueue.push_back(std::move(task)); },
                                    scheduler, applier, loginItem, trust, registry, defaults},
            Zintor::LaunchContext{switches, launchedAsLoginItem});
        // Attached after construction, so the journal holds only steps taken from here on.
        controller->journal = [this](const QString& step) { journal.push_back(step); };
        return *controller;
    }

    // Builds the controller and runs its launch to the end. Main queue tasks and timers are left
    // waiting.
    Zintor::AppController& launch(QStringList switches = {}, bool launchedAsLoginItem = false)
    {
        make(std::move(switches), launchedAsLoginItem).applicationDidFinishLaunching();
        return *controller;
    }

    // Each task is moved out and removed before it runs, so it may queue further tasks; the loop
    // runs those as well.
    void runMainQueue()
    {
        while (!mainQueue.empty()) {
            auto task = std::move(mainQueue.front());
            mainQueue.pop_front();
            task();
        }
    }

    // Returns the answer to the key press. No answer counts as false, so ASSERT_TRUE on the result
    // also fails when nothing answered.
    bool sendSuperTab()
    {
        return keyboard->send({platform::KeyEventType::keyDown, 48, platform::KeyFlags::command, false})
            .value_or(false);
    }

    // Declared before the registry, which keeps a reference to it.
    Journal journal;
    platform::SimulatedDesktop desktop;
    platform::SimulatedWindowServer windowServer;
    platform::SimulatedKeyboardLayout layout = platform::SimulatedKeyboardLayout::us();
    std::deque<std::function<void()>> mainQueue;
    platform::ManualScheduler scheduler;
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    platform::SimulatedAccessibilityTrust trust;
    FakeInstanceRegistry registry{journal};
    // Shared by all controllers of one test, so a value stored before launch() is there for the
    // next controller to read.
    std::shared_ptr<platform::MemoryDefaultsStore> defaults = std::make_shared<platform::MemoryDefaultsStore>();
    // Null until make() has run, and replaced by each further make().
    platform::SimulatedKeyEventThread* keyboard = nullptr;
    // Declared last and therefore destroyed first, while the simulated services still exist.
    std::unique_ptr<Zintor::AppController> controller;
};

TEST_F(AppControllerTest, ANormalLaunchRunsItsStepsInOrderAndShowsTheSettings)
{
    auto& app = launch();
    // ElementsAre demands exactly these steps in this order, so a step added to the launch has to
    // be added here too.
    EXPECT_THAT(journal, ElementsAre("registry.claim", "instance.held", "applyApplicationIcon", "buildMenu",
                                     "updater.startAutomaticChecks", "switcher.start", "refreshPermission",
                                     "permissionTimer.start", "showSettings"));
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_TRUE(app.keyboard().isInstalled());
    EXPECT_TRUE(app.preferences().trusted());
    EXPECT_TRUE(app.preferences().listening());
    EXPECT_TRUE(app.permissionTimerRunning());
    EXPECT_GT(desktop.observerCount(), 0u);

    // The permission is looked at again every two seconds: a desktop that stops trusting
    // us takes the keyboard tap away.
    trust.trusted = false;
    // Moving the clock by the two seconds of one period is enough for one examination.
    scheduler.advance(2.0);
    EXPECT_FALSE(app.keyboard().isInstalled());
    EXPECT_FALSE(app.preferences().listening());
}

TEST_F(AppControllerTest, ThePermissionButtonExaminesAtOnceAndTheCardFollows)
{
    // Withheld before the launch, so the launch's own examination finds no permission and the
    // button is shown.
    trust.trusted = false;
    auto& app = launch();
    ASSERT_NE(app.settingsWindow(), nullptr);
    auto* button = app.settingsWindow()->findChild<QAbstractButton*>(QStringLiteral("grantPermissionButton"));
    auto* title = app.settingsWindow()->findChild<QLabel*>(QStringLiteral("permissionTitle"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(button->isVisible());
    // The text is remembered and compared later, which keeps the test free of the wording.
    const QString waiting = title->text();

    // Granted meanwhile (on X11: the session now has what the tap needs); no timer tick comes.
    trust.trusted = true;
    button->click();
    EXPECT_TRUE(app.preferences().trusted());
    EXPECT_TRUE(app.keyboard().isInstalled());
    EXPECT_FALSE(button->isVisible());
    EXPECT_NE(title->text(), waiting);
    // One examination comes from the launch and one from the click; the clock has not moved, so
    // the timer added none.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "refreshPermission"), 2);
}

TEST_F(AppControllerTest, ALoginLaunchKeepsTheSettingsClosed)
{
    // The second argument marks the launch as a login launch. Only the window is held back: the
    // keyboard tap is installed as usual.
    auto& app = launch({}, true);
    EXPECT_EQ(app.settingsWindow(), nullptr);
    EXPECT_THAT(journal, Not(Contains("showSettings")));
    EXPECT_TRUE(app.keyboard().isInstalled());
}

TEST_F(AppControllerTest, ASecondCopyAsksTheFirstToReopenAndQuitsBeforeBuildingAnything)
{
    registry.answer = Claim::heldByOther;
    auto& app = launch();
    // The "instance." entry is the controller's decision and the "registry." entry is the request
    // reaching the fake. The number after "terminate" differs between the two endings, 0 here and
    // 1 below.
    EXPECT_THAT(journal, ElementsAre("registry.claim", "instance.askHolderToReopen", "registry.askHolderToReopen",
                                     "terminate 0"));
    // No tap and no observers show that the launch ended before the switcher was started.
    EXPECT_FALSE(app.keyboard().isInstalled());
    EXPECT_EQ(desktop.observerCount(), 0u);

    // Without a safe place for the lock, a copy ends with a failure instead.
    journal.clear();
    registry.answer = Claim::unavailable;
    // This replaces the controller, so app must not be used past this point.
    launch();
    EXPECT_THAT(journal, ElementsAre("registry.claim", "terminate 1"));
}

TEST_F(AppControllerTest, PreviewAndTheShortcutCheckRunBesideARunningCopy)
{
    for (const char* mode : {"--preview", "--verify-app-shortcuts"}) {
        SCOPED_TRACE(mode);
        // Both modes write to the same journal, so the entries of the first would otherwise
        // satisfy the second.
        journal.clear();
        registry.answer = Claim::heldByOther;
        launch({QString::fromLatin1(mode)});
        // IsSupersetOf ignores order and further steps; only the presence of these three matters
        // here.
        EXPECT_THAT(journal, IsSupersetOf({"instance.beside", "buildMenu", "switcher.start"}));
        EXPECT_THAT(journal, Not(Contains("registry.askHolderToReopen")));
    }
}

// Preview skips the launch steps that deal with the permission, yet the controller can still
// examine it later when switching is toggled.
TEST_F(AppControllerTest, PreviewOpensASessionWithoutPermissionCheckTimerOrTap)
{
    auto& app = launch({QStringLiteral("--preview")});
    EXPECT_TRUE(app.switcher().session().has_value());
    EXPECT_THAT(journal, Not(Contains("refreshPermission")));
    EXPECT_THAT(journal, Not(Contains("updater.startAutomaticChecks")));
    EXPECT_FALSE(app.permissionTimerRunning());
    EXPECT_FALSE(app.keyboard().isInstalled());
    EXPECT_EQ(app.settingsWindow(), nullptr);

    // Turning switching off and on still looks at the permission, which starts the tap.
    app.toggleEnabled();
    app.toggleEnabled();
    EXPECT_TRUE(app.preferences().enabled());
    // The launch recorded none, as checked above, so both entries come from the two toggles.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "refreshPermission"), 2);
    EXPECT_TRUE(app.keyboard().isInstalled());
}

// Each case stores an appearance, launches with some switches and expects one applied value. The
// switches count only together with --preview: saved "dark" with --light alone stays dark. With
// both --light and --dark given, light wins although it comes first.
TEST_F(AppControllerTest, TheSavedAppearanceIsAppliedAndPreviewSwitchesOverrideIt)
{
    using platform::WindowAppearance;
    struct Case {
        const char* saved;
        QStringList switches;
        WindowAppearance applied;
    };
    const std::vector<Case> cases{
        {"dark", {}, WindowAppearance::dark},
        {"light", {}, WindowAppearance::light},
        {"system", {}, WindowAppearance::system},
        {"dark", {"--light"}, WindowAppearance::dark},
        {"system", {"--preview", "--dark"}, WindowAppearance::dark},
        {"dark", {"--preview", "--light"}, WindowAppearance::light},
        {"system", {"--preview", "--light", "--dark"}, WindowAppearance::light},
        {"light", {"--preview"}, WindowAppearance::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " " + c.switches.join(' ').toStdString());
        // Stored before the launch, which reads it.
        defaults->setValue(QStringLiteral("appearance"), QString::fromLatin1(c.saved));
        const std::size_t before = applier.applied().size();
        launch(c.switches);
        // The applier keeps the values of all launches, so the count is compared with the one
        // before. Exactly one more means that the saved value is not applied first and then
        // overridden.
        ASSERT_EQ(applier.applied().size(), before + 1);
        EXPECT_EQ(applier.applied().back(), c.applied);
    }
}

// Failures share two messages: one for an application that did not come to the front, one for a
// window that did not open.
TEST_F(AppControllerTest, ActivationFailuresBecomeTheRuntimeMessage)
{
    const QString notFront = QStringLiteral("目标应用未能进入前台，请重试。");
    const QString noWindow = QStringLiteral("应用已切换，但窗口未能打开，请重试。");
    auto& app = launch();
    const std::vector<std::pair<Failure, QString>> cases{
        {Failure::requestRejected, notFront},
        {Failure::windowRestoreFailed, noWindow},
        {Failure::reopenFailed, noWindow},
        {Failure::foregroundTimeout, notFront},
    };
    for (const auto& [failure, message] : cases) {
        // An earlier text is put back before each case, so two neighbouring cases with the same
        // message cannot hide a failure that set nothing.
        app.preferences().setRuntimeError(QStringLiteral("earlier"));
        app.switcher().onFailure(failure);
        EXPECT_EQ(app.preferences().runtimeError(), message);
    }
    app.preferences().setRuntimeError(QStringLiteral("earlier"));
    // This failure has no message of its own and leaves the earlier one in place.
    app.switcher().onFailure(Failure::unavailable);
    EXPECT_EQ(app.preferences().runtimeError(), QStringLiteral("earlier"));
}

// A key press is answered at once, but its effect waits in the main queue. Dismissing in between
// must not close the tap's session, because the queued Tab will still open one.
TEST_F(AppControllerTest, ADismissalClosesTheTapSessionOnlyWhenNoInputIsPending)
{
    auto& app = launch({}, true);
    // The task is queued but not run, so one input is pending while the switcher has no session
    // yet.
    ASSERT_TRUE(sendSuperTab());
    ASSERT_EQ(app.keyboard().pendingInputCount(), 1);
    app.switcher().dismiss();
    EXPECT_TRUE(app.keyboard().sessionFlag()) << "the Tab on its way still opens a session";

    // Running the queue opens the session and brings the pending count from 1 to 0, so the next
    // dismissal clears the flag.
    runMainQueue();
    ASSERT_TRUE(app.switcher().session().has_value());
    EXPECT_EQ(app.keyboard().pendingInputCount(), 0);
    app.switcher().dismiss();
    EXPECT_FALSE(app.keyboard().sessionFlag());
}

// Reopening returns false in preview, where it shows the switcher's session, and true otherwise,
// where it closes an open session and shows the settings.
TEST_F(AppControllerTest, ReopenShowsTheSessionInPreviewAndTheSettingsOtherwise)
{
    auto& preview = launch({QStringLiteral("--preview")});
    preview.switcher().dismiss();
    EXPECT_FALSE(preview.applicationShouldHandleReopen());
    ASSERT_TRUE(preview.switcher().session().has_value()) << "no session: reopening opens one";
    // Moves the selection first, so that replacing the session with a new one could be noticed by
    // its selected entry.
    ASSERT_TRUE(preview.switcher().route(ZintorCore::KeyboardGesture::Tab{false}));
    const auto selected = preview.switcher().session()->selectedID();
    EXPECT_FALSE(preview.applicationShouldHandleReopen());
    ASSERT_TRUE(preview.switcher().session().has_value());
    EXPECT_EQ(preview.switcher().session()->selectedID(), selected) << "an open session is shown again, unchanged";
    EXPECT_EQ(preview.settingsWindow(), nullptr);

    // The preview controller is destroyed here, so the reference above must not be used again.
    auto& normal = launch({}, true);
    ASSERT_TRUE(normal.switcher().openSession(false));
    EXPECT_TRUE(normal.applicationShouldHandleReopen());
    EXPECT_FALSE(normal.switcher().session().has_value());
    ASSERT_NE(normal.settingsWindow(), nullptr);
    EXPECT_TRUE(normal.settingsWindow()->isVisible());

    // What another copy asks for reaches the same answer.
    normal.settingsWindow()->hide();
    // Calls the registry's callback directly, in the place of a request arriving from another
    // copy.
    registry.onReopenRequest();
    EXPECT_TRUE(normal.settingsWindow()->isVisible());
}

// A session is opened first, so there is something to end. The second call must add no entries,
// since ElementsAre accepts each step only once.
TEST_F(AppControllerTest, TerminationStopsEverythingOnceInOrder)
{
    auto& app = launch();
    ASSERT_TRUE(sendSuperTab());
    runMainQueue();
    ASSERT_TRUE(app.switcher().session().has_value());
    // Drops the launch steps, leaving only those of the termination to compare.
    journal.clear();

    app.applicationWillTerminate();
    app.applicationWillTerminate();
    EXPECT_THAT(journal, ElementsAre("switcher.stop", "keyboard.stop", "permissionTimer.invalidate", "panel.hide"));
    EXPECT_FALSE(app.switcher().session().has_value());
    EXPECT_FALSE(app.keyboard().isInstalled());
    EXPECT_FALSE(app.permissionTimerRunning());
    EXPECT_EQ(desktop.observerCount(), 0u);
}

TEST_F(AppControllerTest, TheAppearanceAuditKeepsTheUsersSettingsUntouched)
{
    // make() without a launch is enough: the switch already decides at construction where settings
    // are written.
    auto& app = make({QStringLiteral("--verify-dark-theme")});
    app.preferences().setEnabled(false);
    // An invalid value means that nothing was stored under the key at all, not that false was
    // stored.
    EXPECT_FALSE(defaults->object(QStringLiteral("switchingEnabled")).isValid());

    // The counterpart without the switch shows that the same call does reach the store, so the
    // check above is not met by a setter that never writes.
    auto& normal = make();
    normal.preferences().setEnabled(false);
    EXPECT_EQ(defaults->object(QStringLiteral("switchingEnabled")), QVariant(false));
}

TEST_F(AppControllerTest, BecomingActiveRefreshesTheLoginStatus)
{
    auto& app = launch({}, true);
    loginItem.setStatus(platform::LoginItemStatus::enabled);
    // The status changed outside the controller, and the preferences keep the old value until the
    // application becomes active.
    EXPECT_FALSE(app.preferences().loginEnabled());
    app.applicationDidBecomeActive();
    EXPECT_TRUE(app.preferences().loginEnabled());
}

TEST_F(AppControllerTest, TheTrayIconIsBuiltAndBoundWhetherOrNotATrayRuns)
{
    // isVisible() tells what was asked of the icon rather than whether a tray shows it, so the
    // test also holds on a machine without a tray.
    auto& app = launch();
    ASSERT_NE(app.statusItem(), nullptr);
    EXPECT_FALSE(app.statusItem()->icon().isNull());
    EXPECT_EQ(app.statusItem()->toolTip(), QStringLiteral("Pellix · 首字母切换"));
    EXPECT_EQ(OrvelAppAppearance::OrvelStatusMenu::menu(app.statusItem()), app.statusMenu());
    // QMenu counts separators among its actions, so adding one changes this number as well.
    EXPECT_EQ(app.statusMenu()->actions().size(), 5);
    EXPECT_TRUE(app.statusItem()->isVisible());

    // Hiding keeps the icon; showing it again shows the same one.
    QSystemTrayIcon* const icon = app.statusItem();
    app.preferences().setShowsMenuBarIcon(false);
    EXPECT_FALSE(app.statusItem()->isVisible());
    app.preferences().setShowsMenuBarIcon(true);
    EXPECT_EQ(app.statusItem(), icon);
    EXPECT_TRUE(app.statusItem()->isVisible());
}

TEST_F(AppControllerTest, TheIconStaysHiddenWhenTheSettingSaysSo)
{
    // The setting has to be in the store before the launch; the icon object is still built, only
    // not shown.
    defaults->setValue(QStringLiteral("showsMenuBarIcon"), false);
    auto& app = launch();
    EXPECT_FALSE(app.statusItem()->isVisible());
}

// The menu item, the stored setting and the tap have to change together. No clock or queue is
// advanced, so everything checked here happens within trigger() itself.
TEST_F(AppControllerTest, PauseAndResumeStopAndStartTheTapAtOnceWithTheMark)
{
    auto& app = launch();
    QAction* pause = app.enabledItem();
    ASSERT_TRUE(pause->isChecked());
    ASSERT_TRUE(app.keyboard().isInstalled());

    pause->trigger();
    EXPECT_FALSE(app.preferences().enabled());
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(app.keyboard().isInstalled());
    EXPECT_FALSE(app.preferences().listening());

    pause->trigger();
    EXPECT_TRUE(app.preferences().enabled());
    EXPECT_TRUE(pause->isChecked());
    EXPECT_TRUE(app.preferences().listening());
}

// The tap must stay away although the desktop grants the permission, because the saved setting
// alone switches it off. Choosing the item then installs it without another launch.
TEST_F(AppControllerTest, SwitchedOffAtLaunchThePauseItemIsUncheckedUntilChosen)
{
    defaults->setValue(QStringLiteral("switchingEnabled"), false);
    auto& app = launch();
    EXPECT_FALSE(app.enabledItem()->isChecked());
    EXPECT_FALSE(app.keyboard().isInstalled());
    app.enabledItem()->trigger();
    EXPECT_TRUE(app.enabledItem()->isChecked());
    EXPECT_TRUE(app.keyboard().isInstalled());
}

TEST_F(AppControllerTest, AnActivationFailureIsReplacedAtTheNextExamination)
{
    auto& app = launch();
    app.preferences().setRuntimeError(QStringLiteral("目标应用未能进入前台，请重试。"));
    // One timer period passes with the permission granted; that examination clears the message
    // even though it was not about the permission.
    scheduler.advance(2.0);
    EXPECT_EQ(app.preferences().runtimeError(), std::nullopt);
}

TEST_F(AppControllerTest, TheMainMenusKeyEquivalentsRunTheActions)
{
    // A login launch leaves no settings window, so the first shortcut has to create it.
    auto& app = launch({}, true);
    ASSERT_NE(app.mainMenu(), nullptr);
    const auto ctrl = [](Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier, key)); };

    EXPECT_TRUE(OrvelAppAppearance::performKeyEquivalent(*app.mainMenu(), ctrl(Qt::Key_Comma)));
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());

    // Closing the window by its shortcut must hide it without ending the application, hence the
    // check for a missing "terminate 0".
    EXPECT_TRUE(OrvelAppAppearance::performKeyEquivalent(*app.mainMenu(), ctrl(Qt::Key_W)));
    EXPECT_FALSE(app.settingsWindow()->isVisible());
    EXPECT_THAT(journal, Not(Contains(QStringLiteral("terminate 0"))));

    // No menu item has this key, so the call reports that nothing was performed.
    EXPECT_FALSE(OrvelAppAppearance::performKeyEquivalent(*app.mainMenu(), ctrl(Qt::Key_K)));
    EXPECT_TRUE(OrvelAppAppearance::performKeyEquivalent(*app.mainMenu(), ctrl(Qt::Key_Q)));
    EXPECT_THAT(journal, Contains(QStringLiteral("terminate 0")));
}

TEST_F(AppControllerTest, TheShortcutSelfTestClosesAndReopensTheSettingsThroughTheMainMenuThenQuits)
{
    // The self-test runs on the scheduler after the launch: at 0.5 seconds it closes the settings,
    // at 1.0 it opens them again, prints its result and quits.
    auto& app = launch({QStringLiteral("--verify-app-shortcuts")});
    EXPECT_EQ(journal.back(), QStringLiteral("verifyAppShortcuts"));
    ASSERT_TRUE(app.settingsWindow()->isVisible());
    // Capturing starts before the clock moves, so the printed line is caught whichever step writes
    // it. It lasts until GetCapturedStdout() below.
    testing::internal::CaptureStdout();
    scheduler.advance(0.5);
    EXPECT_FALSE(app.settingsWindow()->isVisible());
    EXPECT_THAT(journal, Not(Contains(QStringLiteral("terminate 0"))));
    scheduler.advance(0.5);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "APP SHORTCUT VERIFY PASS: Command-W closes the window without quitting; Command-, opens settings\n");
    EXPECT_THAT(journal, Contains(QStringLiteral("terminate 0")));
}

TEST_F(AppControllerTest, TheSettingsScreenshotShowsTheWindowAfterASecondAndWritesItHalfASecondLater)
{
    // The folder and the picture in it are removed when the test ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.png"));
    // Launched as a login item so that the window is absent at first and can only come from the
    // screenshot's own timer.
    auto& app = launch({QStringLiteral("--settings-screenshot"), path}, true);
    EXPECT_EQ(app.settingsWindow(), nullptr);
    scheduler.advance(1.0);
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    // Between the two steps the window is visible but nothing has been written yet.
    EXPECT_FALSE(QFile::exists(path));
    scheduler.advance(0.5);
    // A file that is missing or cannot be read gives a null image of width 0, so this one check
    // also covers that the file was written.
    EXPECT_EQ(QImage(path).width(), 600);
}

}  // namespace
