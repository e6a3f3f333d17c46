/*
 * Follows the switcher controller from keyboard gestures and clicks to panel calls, activation
 * requests and dismissals, on a simulated desktop. A recording presenter and describe() turn
 * sessions into text, with the selected process in brackets, as in "100 [200] 300". Timers and
 * posted work run when a test moves the manual scheduler. Where the moment of an answer matters,
 * activations are held and completed by hand, in any order. The last test uses a real worker
 * thread, to show that a slow icon look-up does not block the sessions.
 */
#include "RecordingPresenter.h"

#include <ZintorCore/ApplicationSwitcherController.h>
#include "Samples.h"

#include <platform/simulated/ManualScheduler.h>
#include <platform/simulated/SimulatedDesktop.h>

#include <QColor>
#include <QTemporaryFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;
using testing_support::describe;
using ZintorCore::ApplicationActivationFailure;
using ZintorCore::ApplicationActivationResult;
using ZintorCore::ApplicationSwitcherController;
using ZintorCore::KeyboardGesture;
using ZintorCore::ProcessID;
using Failure = ApplicationActivationFailure;

// The switcher's own process, which is left out of the entries even when it is in front.
constexpr pid_t ownPid = 1;
// How long a letter with several matches waits before the selected one is activated.
constexpr double doubleClickInterval = 0.5;

using ZintorCore::samples::filled;

struct Application {
    pid_t pid;
    QString name;
    bool front = false;
    platform::ActivationPolicy policy = platform::ActivationPolicy::regular;
};

class SwitcherControllerTest : public testing::Test {
protected:
    SwitcherControllerTest()
    {
        // Dismissals, requests and confirmations go into one list, so that tests can check their
        // order relative to each other. Failures are kept apart.
        controller.onDismiss = [this] { events.push_back("dismiss"); };
        controller.onFailure = [this](Failure failure) { failures.push_back(failure); };
        controller.onActivated = [this](const auto& application) {
            events.push_back("activated " + std::to_string(application->processIdentifier()));
        };
        controller.onActivationRequest = [this](ProcessID pid) { events.push_back("request " + std::to_string(pid)); };
    }

    void add(const std::vector<Application>& applications)
    {
        for (const auto& app : applications) {
            platform::SimulatedApplication simulated;
            simulated.pid = app.pid;
            simulated.name = app.name;
            simulated.active = app.front;
            simulated.activationPolicy = app.policy;
            // The red channel carries the pid, so an icon can be traced to its application: 200
            // stays 200, and 300 becomes 300 - 256 = 44.
            simulated.icon = filled(QColor::fromRgb(app.pid % 256, 0, 0));
            desktop.add(simulated);
        }
    }

    // 100 in front; the others are not in the recency order yet, so they follow by name.
    void addThree() { add({{100, "Alpha", true}, {200, "Beta"}, {300, "Gamma"}}); }

    // Activations are held here until the test completes them.
    void holdActivations()
    {
        // Replaces the real activation. Requests and completions grow together, so an index names
        // the same activation in both.
        controller.setRequestActivation(
            [this](ProcessID pid, ApplicationSwitcherController::ActivationCompletion done) {
                requests.push_back(pid);
                completions.push_back(std::move(done));
            });
    }

    void complete(std::size_t request, std::optional<Failure> failure)
    {
        // A success carries the application as the desktop knows it, a failure none. An index that
        // was never requested throws.
        auto application = failure ? nullptr : desktop.workspace().runningApplication(requests.at(request));
        completions.at(request)(ApplicationActivationResult{application, failure});
    }

    bool route(KeyboardGesture::Action action) { return controller.route(action); }
    bool tab(bool backwards = false) { return route(KeyboardGesture::Tab{backwards}); }
    bool letter(std::string character) { return route(KeyboardGesture::Letter{std::move(character)}); }
    std::string session() const { return describe(controller.session()); }
    void quit(pid_t pid)
    {
        // Only marks the process as ended. No notification is sent, so the controller learns of it
        // from the test's own notify, from a refresh tick or from a failed activation.
        desktop.update(pid, [](platform::SimulatedApplication& app) { app.terminated = true; });
    }

    platform::ManualScheduler scheduler;
    platform::SimulatedDesktop desktop;
    testing_support::RecordingPresenter panel;
    ApplicationSwitcherController controller{
        panel,  desktop.workspace(),        scheduler, desktop.windowAccess(), [] { return doubleClickInterval; },
        ownPid, platform::makeInlineQueue()};
    std::vector<std::string> events;
    std::vector<Failure> failures;
    std::vector<ProcessID> requests;
    std::vector<ApplicationSwitcherController::ActivationCompletion> completions;
};

TEST_F(SwitcherControllerTest, OpensOnThePreviousApplicationAndStepsBothWays)
{
    addThree();
    EXPECT_TRUE(tab());
    EXPECT_TRUE(tab());
    EXPECT_TRUE(tab(true));
    // The application in front comes first, so opening forwards selects the second entry. Only the
    // opening is a show, here with no icons loaded yet; the steps are updates.
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] 300 icons:", "update 100 200 [300]", "update 100 [200] 300"));
    EXPECT_EQ(scheduler.activeRepeatingCount(), 1u) << "the refresh timer runs while the session is open";
}

TEST_F(SwitcherControllerTest, TabDoesNotOpenWhenOpeningIsRefused)
{
    addThree();
    // A refused opening leaves the panel untouched and does not even count as a dismissal.
    controller.canOpen = [] { return false; };
    EXPECT_FALSE(tab());
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_FALSE(controller.session());
}

TEST_F(SwitcherControllerTest, NothingToSwitchToDismissesOnce)
{
    // The switcher itself and an accessory application are both left out, so there are no entries
    // at all.
    add({{ownPid, "Pellix", true}, {50, "Dock", false, platform::ActivationPolicy::accessory}});
    EXPECT_FALSE(tab());
    EXPECT_THAT(events, ElementsAre("dismiss"));
    // The panel is told to hide although it was never shown, and no refresh timer is left running.
    EXPECT_THAT(panel.calls, ElementsAre("hide"));
    EXPECT_EQ(scheduler.activeRepeatingCount(), 0u);
}

TEST_F(SwitcherControllerTest, ActionsThatNeedASessionDoNothingWithoutOne)
{
    addThree();
    EXPECT_FALSE(letter("a"));
    EXPECT_FALSE(route(KeyboardGesture::Cancel{}));
    EXPECT_FALSE(route(KeyboardGesture::Release{}));
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_TRUE(events.empty());
}

struct FrontCase {
    std::optional<pid_t> front;  // none: nothing in front
    bool backwards;
    std::string opened;
};

class FrontApplicationTest : public SwitcherControllerTest, public testing::WithParamInterface<FrontCase> {};

// When the application in front is not among the entries, the first entry is the previous
// application and a forward switch starts there.
TEST_P(FrontApplicationTest, ForwardStartsOnThePreviousApplication)
{
    add({{ownPid, "Pellix"},
         {50, "Dock", false, platform::ActivationPolicy::accessory},
         {100, "Alpha"},
         {200, "Beta"},
         {300, "Gamma"}});
    // At most one application is made active, after all were added, so a case without one leaves
    // nothing in front.
    if (const auto front = GetParam().front)
        desktop.update(*front, [](platform::SimulatedApplication& app) { app.active = true; });
    EXPECT_TRUE(controller.openSession(GetParam().backwards));
    EXPECT_EQ(session(), GetParam().opened);
}

// With 300 in front it leads the row, and a forward switch starts on the second entry. When
// nothing listed is in front, a forward switch starts on the first entry instead. Backwards starts
// on the last entry in both situations.
INSTANTIATE_TEST_SUITE_P(Cases, FrontApplicationTest,
                         testing::Values(FrontCase{300, false, "300 [100] 200"}, FrontCase{300, true, "300 100 [200]"},
                                         FrontCase{std::nullopt, false, "[100] 200 300"},
                                         FrontCase{ownPid, false, "[100] 200 300"},
                                         FrontCase{50, false, "[100] 200 300"},
                                         FrontCase{std::nullopt, true, "100 200 [300]"},
                                         FrontCase{ownPid, true, "100 200 [300]"}));

TEST_F(SwitcherControllerTest, NamesComeFromTheDesktopTheBundleOrAFixedWord)
{
    add({{100, "Alpha", true}, {200, ""}, {300, ""}});
    // Application 200 has a locator but no name, so it is called after the file without its
    // suffix; 300 has neither and becomes "App".
    desktop.update(200, [](platform::SimulatedApplication& app) {
        app.bundleLocator = "/usr/share/applications/org.example.Files.desktop";
    });
    ASSERT_TRUE(tab());
    std::vector<std::string> names;
    for (const auto& entry : controller.session()->apps())
        names.push_back(entry.name());
    // The names found this way also decide the order, which puts 300 before 200.
    EXPECT_THAT(names, ElementsAre("Alpha", "App", "org.example.Files"));
}

TEST_F(SwitcherControllerTest, ARenamedApplicationGetsItsNewShortcutInTheNextSession)
{
    addThree();
    tab();
    controller.dismiss();
    // The shortcut G of the first session must not be carried over to the next one.
    desktop.update(300, [](platform::SimulatedApplication& app) { app.name = "Zeta"; });
    tab();
    EXPECT_EQ(controller.session()->apps().back().shortcut(), "Z");
}

TEST_F(SwitcherControllerTest, ActivationNotificationsSetTheOrder)
{
    // By name, 300 (Beta) would come before 200 (Zeta), so the expected order can only come from
    // the notifications.
    add({{100, "Alpha", true}, {200, "Zeta"}, {300, "Beta"}});
    controller.start();
    desktop.notify(platform::WorkspaceEvent::applicationActivated, 300);
    desktop.notify(platform::WorkspaceEvent::applicationActivated, 200);
    // Notifications reach the controller as posted work, so the order is not updated until this
    // runs.
    scheduler.runPosted();
    ASSERT_TRUE(tab());
    // The application activated last, 200, comes before 300, while the one in front keeps the
    // first place.
    EXPECT_EQ(session(), "100 [200] 300");
}

class LetterTest : public SwitcherControllerTest {
protected:
    LetterTest()
    {
        // The row becomes 100 400 200 300, with 400 selected on opening. W matches two names and G
        // one, for the two ways a letter can act.
        add({{100, "Alpha", true}, {200, "Weather"}, {300, "Writer"}, {400, "Gamma"}});
        holdActivations();
        EXPECT_TRUE(tab());
        events.clear();
    }
};

TEST_F(LetterTest, SeveralMatchesActivateTheFirstAfterTheDoubleClickInterval)
{
    EXPECT_TRUE(letter("w"));
    EXPECT_EQ(session(), "100 400 [200] 300");
    // Stops at 0.49 s, just short of the interval; the next step reaches 0.51 s and passes it.
    scheduler.advance(doubleClickInterval - 0.01);
    EXPECT_TRUE(requests.empty());
    scheduler.advance(0.02);
    EXPECT_THAT(requests, ElementsAre(200));
    // The wait fires once and does not repeat.
    scheduler.advance(5);
    EXPECT_THAT(requests, ElementsAre(200));
    EXPECT_TRUE(controller.session()) << "the panel stays until the activation is confirmed";
}

TEST_F(LetterTest, TheSameLetterAgainMovesOnAndOnlyTheSecondIsActivated)
{
    letter("w");
    scheduler.advance(0.3);
    // Case does not matter: the capital counts as the same letter and moves on to the next match.
    letter("W");
    EXPECT_EQ(session(), "100 400 200 [300]");
    // This is 0.6 s after the first press, when its own wait would have ended, but only 0.3 s
    // after the second.
    scheduler.advance(0.3);
    EXPECT_TRUE(requests.empty()) << "the second press restarted the wait";
    scheduler.advance(5);
    EXPECT_THAT(requests, ElementsAre(300));
}

TEST_F(LetterTest, AStepInBetweenCancelsTheWaitEvenWhenTheSelectionComesBack)
{
    letter("w");
    // One step forward and one back land on 200 again. Comparing the selection when the wait ends
    // would therefore not be enough; the step itself has to cancel it.
    tab();
    tab(true);
    EXPECT_EQ(session(), "100 400 [200] 300");
    scheduler.advance(5);
    EXPECT_TRUE(requests.empty());
}

TEST_F(LetterTest, ReleaseBeforeTheIntervalCommitsOnce)
{
    letter("w");
    EXPECT_TRUE(route(KeyboardGesture::Release{}));
    // On a release the panel goes away first and the activation is asked for afterwards, without
    // waiting for an answer.
    EXPECT_THAT(events, ElementsAre("dismiss", "request 200"));
    // Runs past the end of the letter's wait, which must not ask for a second activation.
    scheduler.advance(5);
    EXPECT_THAT(requests, ElementsAre(200));
    complete(0, std::nullopt);
    EXPECT_THAT(events, ElementsAre("dismiss", "request 200", "activated 200")) << "no second dismissal";
}

TEST_F(LetterTest, ASingleMatchActivatesAtOnceAndDismissesWhenConfirmed)
{
    EXPECT_TRUE(letter("g"));
    // With only one match there is nothing to wait for, so the request is made without moving the
    // clock.
    EXPECT_THAT(requests, ElementsAre(400));
    EXPECT_TRUE(controller.session());
    complete(0, std::nullopt);
    EXPECT_FALSE(controller.session());
    // Unlike after a release, the dismissal comes last, once the activation is confirmed.
    EXPECT_THAT(events, ElementsAre("request 400", "activated 400", "dismiss"));
    EXPECT_EQ(panel.calls.back(), "hide");
}

TEST_F(LetterTest, ALetterWithoutMatchKeepsTheSessionAndTheMark)
{
    // Sets the mark by hand, so that the test needs no failed activation to begin with.
    panel.model().setFailedID(200);
    // The letter is still reported as handled although it matches nothing.
    EXPECT_TRUE(letter("q"));
    EXPECT_EQ(session(), "100 [400] 200 300");
    EXPECT_EQ(panel.model().failedID(), 200);
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [400] 200 300 icons:")) << "nothing to update";
    EXPECT_TRUE(requests.empty());
}

TEST_F(SwitcherControllerTest, AFailedClickMarksTheTileUntilTheNextStep)
{
    addThree();
    holdActivations();
    tab();
    // Goes through the handler that the controller put into the panel model, as a click on a tile
    // would.
    panel.model().onSelect()(300);
    complete(0, Failure::requestRejected);
    EXPECT_EQ(panel.model().failedID(), 300);
    EXPECT_THAT(failures, ElementsAre(Failure::requestRejected));
    // The click moved the selection to 300, and the failure does not move it back.
    EXPECT_EQ(session(), "100 200 [300]") << "the panel stays open";

    controller.select(200);
    EXPECT_EQ(panel.model().failedID(), 300) << "a click leaves the mark";
    // Only a step through the row clears the mark.
    tab();
    EXPECT_EQ(panel.model().failedID(), std::nullopt);
}

TEST_F(SwitcherControllerTest, SupersededActivationResultsAreIgnored)
{
    addThree();
    holdActivations();
    tab();
    controller.select(200);
    controller.select(300);  // a newer activation
    // Answers the first request after the second was made, so the failure must neither be reported
    // nor mark a tile.
    complete(0, Failure::requestRejected);
    tab();  // a step retires the second one
    // Even a success is dropped now. Had it been taken, the session would have been dismissed.
    complete(1, std::nullopt);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(panel.model().failedID(), std::nullopt);
    EXPECT_THAT(events, ElementsAre("request 200", "request 300"));
    // The click left 300 selected, the last entry, so the step wrapped round to the first.
    EXPECT_EQ(session(), "[100] 200 300");
}

TEST_F(SwitcherControllerTest, GatesDismissInsteadOfActivatingOrHandlingTheResult)
{
    addThree();
    holdActivations();
    tab();
    // This gate is asked when the result arrives: the request still goes out, but its failure only
    // dismisses the session and is not reported.
    controller.remainsAuthorized = [] { return false; };
    controller.select(300);
    complete(0, Failure::requestRejected);
    EXPECT_FALSE(controller.session());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(panel.model().failedID(), std::nullopt);

    tab();
    // This one is asked before the desktop is. The request is announced first and the session
    // dismissed next, without an activation.
    controller.canActivate = [] { return false; };
    events.clear();
    controller.select(300);
    EXPECT_THAT(events, ElementsAre("request 300", "dismiss"));
    EXPECT_EQ(requests.size(), 1u) << "nothing was asked of the desktop";
}

// The real coordinator answers at once for an application that has gone, so the removal
// (and here the dismissal) runs inside the click.
TEST_F(SwitcherControllerTest, ClickOnTheOnlyEntryThatHasGoneDismissesFromWithinTheClick)
{
    add({{ownPid, "Pellix", true}, {200, "Beta"}});
    ASSERT_TRUE(tab());
    // The row still lists 200, since nothing has told the controller that it ended.
    quit(200);
    panel.model().onSelect()(200);
    EXPECT_FALSE(controller.session());
    EXPECT_THAT(failures, ElementsAre(Failure::unavailable));
    // The unavailable entry is removed, and as it was the only one, its removal dismisses the
    // session.
    EXPECT_THAT(events, ElementsAre("request 200", "dismiss"));
    EXPECT_EQ(panel.calls.back(), "hide");
}

TEST_F(SwitcherControllerTest, UnavailableRemovesTheEntryAndReportsIt)
{
    addThree();
    holdActivations();
    tab();
    controller.select(300);
    complete(0, Failure::unavailable);
    // The removed entry was selected and last in the row, so the selection falls back to the new
    // last entry.
    EXPECT_EQ(session(), "100 [200]");
    EXPECT_THAT(failures, ElementsAre(Failure::unavailable));
    EXPECT_EQ(panel.model().failedID(), std::nullopt);
}

// One way of learning about ended applications, with the session and the last panel call expected
// after it.
struct QuitCase {
    std::string name;
    bool byNotification;
    std::vector<pid_t> quitting;
    std::string left;
    std::string lastPanelCall;
};

class QuitWhileOpenTest : public SwitcherControllerTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWhileOpenTest, TheEntryGoesAndItsPlaceIsSelected)
{
    addThree();
    controller.start();
    ASSERT_TRUE(tab());
    for (const pid_t pid : GetParam().quitting) {
        quit(pid);
        if (GetParam().byNotification)
            desktop.notify(platform::WorkspaceEvent::applicationTerminated, pid);
    }
    // A notification needs only the posted work to run; without one, the refresh timer has to find
    // the ended processes, which it does within 0.1 s.
    if (GetParam().byNotification)
        scheduler.runPosted();
    else
        scheduler.advance(0.1);
    EXPECT_EQ(session(), GetParam().left);
    // The first session's icons may arrive after the removal, from the icon queue.
    const auto lastSessionCall = std::find_if(panel.calls.rbegin(), panel.calls.rend(),
                                              [](const std::string& call) { return !call.starts_with("icons:"); });
    ASSERT_NE(lastSessionCall, panel.calls.rend());
    EXPECT_EQ(*lastSessionCall, GetParam().lastPanelCall);
}

// With 200 gone, 300 moves into its place and is selected. When every entry goes, the session ends
// and the panel hides.
INSTANTIATE_TEST_SUITE_P(Cases, QuitWhileOpenTest,
                         testing::Values(QuitCase{"Notified", true, {200}, "100 [300]", "update 100 [300]"},
                                         QuitCase{"RefreshTick", false, {200}, "100 [300]", "update 100 [300]"},
                                         QuitCase{"NotifiedAll", true, {100, 200, 300}, "none", "hide"},
                                         QuitCase{"RefreshTickAll", false, {100, 200, 300}, "none", "hide"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SwitcherControllerTest, TheRefreshServesASessionBegunDirectly)
{
    addThree();
    ASSERT_TRUE(tab());
    // Replaces the open session by one with a given list, bypassing openSession. The refresh must
    // look at these entries and not at those it started with.
    controller.beginSession({ZintorCore::AppEntry(300, "Gamma"), ZintorCore::AppEntry(200, "Beta")}, false);
    quit(200);
    // The controller was not started, so there are no observers and only the refresh can notice
    // that 200 has ended.
    scheduler.advance(0.1);
    EXPECT_EQ(session(), "[300]");
}

TEST_F(SwitcherControllerTest, SessionResigningDismisses)
{
    addThree();
    controller.start();
    tab();
    desktop.notify(platform::WorkspaceEvent::sessionResignedActive);
    scheduler.runPosted();
    EXPECT_FALSE(controller.session());
    EXPECT_THAT(events, ElementsAre("dismiss"));
    // The refresh timer must stop together with the session.
    EXPECT_EQ(scheduler.activeRepeatingCount(), 0u);
}

TEST_F(SwitcherControllerTest, EverySessionAssignmentIsSignalledThenTold)
{
    addThree();
    controller.start();
    holdActivations();
    std::vector<std::string> signalled, told;
    // The signal handler reads the session back from the controller, so the new value has to be in
    // place before the signal is emitted.
    QObject::connect(&controller, &ApplicationSwitcherController::sessionChanged,
                     [&] { signalled.push_back(session()); });
    controller.onSessionChange = [&](const auto& value) {
        // At this point the signal must be exactly one entry ahead; both lists growing in any
        // other order would fail here.
        EXPECT_EQ(signalled.size(), told.size() + 1) << "signalled before told";
        told.push_back(describe(value));
    };

    tab();  // open
    tab();  // step
    letter("q");  // no match
    controller.select(100);  // click
    quit(300);
    desktop.notify(platform::WorkspaceEvent::applicationTerminated, 300);
    scheduler.runPosted();  // removal
    complete(0, std::nullopt);  // confirmed, then dismissed
    tab();
    route(KeyboardGesture::Release{});
    complete(1, std::nullopt);  // confirmed after the release: no session
    // Assignments count even when nothing changes. The unmatched letter repeats "100 200 [300]",
    // the confirmation repeats "[100] 200" before the dismissal gives "none", and the confirmation
    // after the release gives a second "none".
    EXPECT_THAT(told, ElementsAre("100 [200] 300", "100 200 [300]", "100 200 [300]", "[100] 200 300", "[100] 200",
                                  "[100] 200", "none", "100 [200]", "none", "none"));
    EXPECT_EQ(signalled, told);
}

TEST_F(SwitcherControllerTest, ObserversAreInstalledOnceAndRemovedOnStop)
{
    controller.start();
    // The second start must not install another set of observers, or each notification would be
    // handled twice.
    controller.start();
    EXPECT_EQ(desktop.observerCount(), 3u);
    controller.stop();
    EXPECT_EQ(desktop.observerCount(), 0u);
    // Stopping dismisses even though no session was open.
    EXPECT_THAT(events, ElementsAre("dismiss"));
    controller.start();
    EXPECT_EQ(desktop.observerCount(), 3u);
}

TEST_F(SwitcherControllerTest, DismissWithoutSessionStillHidesAndTells)
{
    controller.dismiss();
    EXPECT_THAT(panel.calls, ElementsAre("hide"));
    EXPECT_THAT(events, ElementsAre("dismiss"));
}

TEST_F(SwitcherControllerTest, CancelDismissesWithoutActivating)
{
    addThree();
    holdActivations();
    tab();
    EXPECT_TRUE(route(KeyboardGesture::Cancel{}));
    EXPECT_THAT(events, ElementsAre("dismiss"));
    EXPECT_TRUE(requests.empty());
}

class IconTest : public SwitcherControllerTest {
protected:
    IconTest()
    {
        // Only 300 gets a bundle file that exists, so it takes the file's icon, while 100 and 200
        // fall back to their own.
        addThree();
        bundle.open();
        desktop.update(
            300, [&](platform::SimulatedApplication& app) { app.bundleLocator = bundle.fileName().toStdString(); });
        desktop.setFileIcon(bundle.fileName(), filled(Qt::blue));
    }

    // Counts requests to both sources, the application's own icon and the file icon, since the
    // last clearCalls().
    int loads() const
    {
        int n = 0;
        for (const auto& call : desktop.calls())
            n += call.what == "icon" || call.what == "iconForFile";
        return n;
    }

    QTemporaryFile bundle;
};

TEST_F(IconTest, FirstSessionShowsAtOnceThenDeliversEveryIconOnce)
{
    ASSERT_TRUE(tab());
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] 300 icons:"));
    EXPECT_EQ(loads(), 0) << "nothing is loaded before the panel shows";
    // The fill runs as posted work after the show and delivers the icons in one call, not one by
    // one.
    scheduler.runPosted();
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] 300 icons:", "icons: 100 200 300"));
    EXPECT_EQ(panel.lastIcons.value(300).pixelColor(0, 0), QColor(Qt::blue)) << "the bundle's icon comes first";
    EXPECT_EQ(panel.lastIcons.value(200).pixelColor(0, 0), QColor::fromRgb(200, 0, 0));
}

TEST_F(IconTest, ASecondSessionTakesEveryIconFromTheCache)
{
    tab();
    scheduler.runPosted();
    controller.dismiss();
    // Forgets the loads of the first session, so that loads() counts only what the second one asks
    // for.
    desktop.clearCalls();
    panel.calls.clear();
    tab();
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] 300 icons: 100 200 300"));
    // With every icon already in the show call, no fill is scheduled.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(loads(), 0);
}

struct RelaunchCase {
    std::string name;
    bool newPid;
};

// A new pid and a new launch date both change the identity under which the icon is stored, so the
// old image must not be shown for either.
class RelaunchTest : public IconTest, public testing::WithParamInterface<RelaunchCase> {};

TEST_P(RelaunchTest, ARelaunchedApplicationGetsAFreshIcon)
{
    tab();
    scheduler.runPosted();
    controller.dismiss();
    const QImage fresh = filled(Qt::green);
    pid_t relaunched = 200;
    if (GetParam().newPid) {
        quit(200);
        relaunched = 201;
        // The new process has the same name, so it takes the old one's place in the row and only
        // its pid differs.
        add({{201, "Beta"}});
        desktop.update(201, [&](platform::SimulatedApplication& app) { app.icon = fresh; });
    } else {
        desktop.update(200, [&](platform::SimulatedApplication& app) {
            app.launchDate = QDateTime::fromSecsSinceEpoch(1000);
            app.icon = fresh;
        });
    }
    panel.calls.clear();
    tab();
    // The show already has the stored icons of the other two, and leaves out the relaunched
    // application instead of showing its old one.
    EXPECT_EQ(panel.calls.front(), "show 100 [" + std::to_string(relaunched) + "] 300 icons: 100 300");
    scheduler.runPosted();
    // The later delivery holds the whole set again, not just the icon that was missing.
    EXPECT_EQ(panel.calls.back(), "icons: 100 " + std::to_string(relaunched) + " 300");
    EXPECT_EQ(panel.lastIcons.value(relaunched).pixelColor(0, 0), QColor(Qt::green));
}

INSTANTIATE_TEST_SUITE_P(Cases, RelaunchTest,
                         testing::Values(RelaunchCase{"NewPid", true}, RelaunchCase{"NewLaunchDate", false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(IconTest, DismissalBeforeTheFillLoadsNothing)
{
    tab();
    // The dismissal falls between the show and the posted fill, which must then ask for nothing.
    controller.dismiss();
    scheduler.runPosted();
    EXPECT_EQ(loads(), 0);
    EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] 300 icons:", "hide"));
}

TEST_F(IconTest, OnlyTheNewestSessionsFillDelivers)
{
    tab();
    // Opens again without a dismissal in between, so two fills have been asked for when the posted
    // work runs.
    controller.openSession(false);
    scheduler.runPosted();
    EXPECT_THAT(panel.calls,
                ElementsAre("show 100 [200] 300 icons:", "show 100 [200] 300 icons:", "icons: 100 200 300"));
}

TEST_F(IconTest, AnApplicationThatQuitBeforeTheFillIsSkipped)
{
    tab();
    // The entry is still in the session, but its process has ended by the time the icons are
    // loaded.
    quit(200);
    scheduler.runPosted();
    EXPECT_EQ(panel.calls.back(), "icons: 100 300");
}

// The simulated workspace, whose file icons wait until the test lets them go, as a look-up
// in a huge icon theme or on a slow disk would.
class HeldFileIcons final : public platform::Workspace {
public:
    explicit HeldFileIcons(platform::Workspace& workspace) : workspace_(workspace) {}

    std::shared_ptr<platform::RunningApplication> runningApplication(pid_t pid) override
    {
        return workspace_.runningApplication(pid);
    }
    void openApplication(const platform::RunningApplication& application, OpenHandler handler) override
    {
        workspace_.openApplication(application, std::move(handler));
    }
    std::vector<std::shared_ptr<platform::RunningApplication>> runningApplications() override
    {
        return workspace_.runningApplications();
    }
    std::shared_ptr<platform::RunningApplication> frontmostApplication() override
    {
        return workspace_.frontmostApplication();
    }
    QImage iconForFile(const QString& bundleLocator) override
    {
        // Guards the counter and the flag, which the worker and the main thread share. Waiting
        // gives the lock up, so release() can take it meanwhile.
        std::unique_lock lock(mutex_);
        ++lookUps_;
        // Wakes waitForLookUps(); both directions share one condition variable, so each side waits
        // with its own condition.
        changed_.notify_all();
        // Bounded, so that a look-up made on the main thread fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        return workspace_.iconForFile(bundleLocator);
    }
    ObserverToken addObserver(platform::WorkspaceEvent event, Observer observer) override
    {
        return workspace_.addObserver(event, std::move(observer));
    }
    void removeObserver(ObserverToken token) override { workspace_.removeObserver(token); }

    bool waitForLookUps(int count)
    {
        std::unique_lock lock(mutex_);
        // Returns false after ten seconds without enough look-ups, so a look-up that never starts
        // fails the test instead of hanging it.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return lookUps_ >= count; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        // Stays set, so look-ups that start later go through without waiting.
        released_ = true;
        changed_.notify_all();
    }

private:
    platform::Workspace& workspace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int lookUps_ = 0;
    bool released_ = false;
};

// Polls the scheduler for the answers of the worker; true once count tasks were run.
bool runPostedUntil(platform::ManualScheduler& scheduler, int count)
{
    // Real time, not the scheduler's: the worker posts its answers whenever it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int run = 0; run < count && std::chrono::steady_clock::now() < deadline;) {
        run += scheduler.runPosted();
        std::this_thread::yield();
    }
    // Also false when work is left over after the counted tasks, so a surplus answer is noticed.
    return scheduler.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline;
}

TEST(IconLookUpTest, SessionsOpenAndCloseWhileAFileIconLookUpHangsOffTheMainThread)
{
    platform::ManualScheduler scheduler;
    platform::SimulatedDesktop desktop;
    QTemporaryFile bundle;
    ASSERT_TRUE(bundle.open());
    for (const auto& [pid, name] : std::vector<std::pair<pid_t, QString>>{{100, "Alpha"}, {200, "Beta"}}) {
        platform::SimulatedApplication application;
        application.pid = pid;
        application.name = name;
        application.active = pid == 100;
        // Both applications share one bundle file, so their icons come from the held look-up.
        application.bundleLocator = bundle.fileName().toStdString();
        desktop.add(application);
    }
    desktop.setFileIcon(bundle.fileName(), filled(Qt::blue));
    HeldFileIcons workspace(desktop.workspace());
    testing_support::RecordingPresenter panel;
    {
        // No queue is passed here, unlike in the fixture, so look-ups run off the main thread. The
        // block destroys the controller before the panel, workspace and scheduler it refers to.
        ApplicationSwitcherController controller{
            panel, workspace, scheduler, desktop.windowAccess(), [] { return doubleClickInterval; }, ownPid};
        ASSERT_TRUE(controller.route(KeyboardGesture::Tab{false}));
        scheduler.runPosted();
        // Makes sure the worker is really inside the look-up before the session is dismissed.
        ASSERT_TRUE(workspace.waitForLookUps(1)) << "the look-up never started";
        controller.dismiss();
        ASSERT_TRUE(controller.route(KeyboardGesture::Tab{false}));
        // Posts the second session's fill while the first look-up is still held; a blocked main
        // thread would not get past this point.
        scheduler.runPosted();
        EXPECT_THAT(panel.calls, ElementsAre("show 100 [200] icons:", "hide", "show 100 [200] icons:"))
            << "the main thread went on while the look-up was held";

        workspace.release();
        // The first session's answer, then the second's look-up and answer.
        ASSERT_TRUE(runPostedUntil(scheduler, 2));
        EXPECT_THAT(panel.calls,
                    ElementsAre("show 100 [200] icons:", "hide", "show 100 [200] icons:", "icons: 100 200"))
            << "only the open session takes the icons";
        EXPECT_EQ(panel.lastIcons.value(200).pixelColor(0, 0), QColor(Qt::blue));
    }
}

}  // namespace
