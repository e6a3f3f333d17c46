// The coordinator and restorer against a real X server and window manager, driving the
// fixture client.
#include <ZintorCore/ApplicationActivationCoordinator.h>

#include <platform/QtScheduler.h>
#include <platform/x11/X11Workspace.h>

#include <FixtureClient.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using pellix::testing::FixtureClient;
using pellix::testing::waitUntil;
using ZintorCore::ApplicationActivationCoordinator;
using ZintorCore::ApplicationActivationFailure;
using ZintorCore::ApplicationActivationResult;

// Holds two window accesses: the coordinator works through one, while the tests read the window
// state through the other, so the checks do not rely on the object under test. The coordinator is
// declared last and so destroyed first, before the workspace, scheduler and window access it was
// given.
class ActivationDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, so the pointers are known to be set
        // before they are dereferenced below and in the tests.
        ASSERT_TRUE(workspace) << "no X display";
        ASSERT_TRUE(coordinatorWindows && probe);
        coordinator.emplace(*workspace, scheduler, *coordinatorWindows);
    }

    // Runs the main loop until the activation completes, at most a few seconds.
    std::optional<ApplicationActivationResult> activate(pid_t pid)
    {
        std::optional<ApplicationActivationResult> outcome;
        QEventLoop loop;
        coordinator->activate(pid, 5, [&](ApplicationActivationResult result) {
            outcome = result;
            loop.quit();
        });
        // An activation can complete inside activate, when the loop is not running yet. Quitting
        // it then has no effect, and entering it anyway would wait out the whole five seconds.
        if (!outcome) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return outcome;
    }

    bool isActive(pid_t pid)
    {
        // There is no application object once the process has gone, which counts as not active.
        auto app = workspace->runningApplication(pid);
        return app && app->isActive();
    }

    static std::unique_ptr<FixtureClient> startFixture(std::vector<std::string> options)
    {
        auto fixture = FixtureClient::start(options);
        // ASSERT cannot be used in a function that returns a value, so callers check the pointer
        // themselves.
        EXPECT_TRUE(fixture) << "the fixture client did not come up";
        return fixture;
    }

    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // members declared before it.
    int argc = 1;
    char name[8] = "desktop";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    platform::QtScheduler scheduler;
    std::unique_ptr<platform::Workspace> workspace = platform::makeX11Workspace();
    std::unique_ptr<platform::WindowAccess> coordinatorWindows = platform::makeX11WindowAccess();
    std::unique_ptr<platform::WindowAccess> probe = platform::makeX11WindowAccess();
    std::optional<ApplicationActivationCoordinator> coordinator;
};

TEST_F(ActivationDesktopTest, ActivatingAnotherApplicationMakesItActive)
{
    auto a = startFixture({"--class", "Alpha", "--title", "Alpha"});
    auto b = startFixture({"--class", "Beta", "--title", "Beta"});
    ASSERT_TRUE(a && b);

    // Brings the first application forward, so that activating the second has to take the focus
    // away from it.
    auto first = activate(a->pid());
    ASSERT_TRUE(first && first->succeeded());
    ASSERT_TRUE(isActive(a->pid()));

    auto second = activate(b->pid());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->succeeded());
    EXPECT_EQ(second->application->processIdentifier(), b->pid());
    EXPECT_TRUE(isActive(b->pid()));
    EXPECT_FALSE(isActive(a->pid()));
    // The client reports the focus itself, which shows that the input focus arrived and not just
    // the window manager's record of the active window.
    EXPECT_TRUE(b->waitForLine("focus-in " + std::to_string(b->windows().front())));
}

TEST_F(ActivationDesktopTest, AllMinimisedRestoresTheMainWindowOnly)
{
    auto a = startFixture({"--class", "Alpha"});
    auto b = startFixture({"--class", "Beta", "--windows", "2", "--minimized"});
    ASSERT_TRUE(a && b);
    // Puts another application in front, so b must be both restored and brought forward.
    ASSERT_TRUE(activate(a->pid()));
    for (auto window : b->windows())
        ASSERT_EQ(probe->isMinimized(window), true);
    // Read before the activation, because restoring a window could change which one counts as
    // main.
    const auto main = probe->mainWindow(b->pid());
    ASSERT_TRUE(main);
    ASSERT_EQ(probe->focusedWindow(b->pid()), std::nullopt) << "no window of b was ever used";

    auto outcome = activate(b->pid());
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
    // Only the main window may have been restored; the other must still be minimised.
    for (auto window : b->windows())
        EXPECT_EQ(probe->isMinimized(window), window != *main) << window;
    EXPECT_TRUE(isActive(b->pid()));
    EXPECT_TRUE(b->waitForLine("focus-in " + std::to_string(*main)));
}

TEST_F(ActivationDesktopTest, ExitedProcessIsUnavailable)
{
    auto gone = startFixture({"--class", "Gone"});
    ASSERT_TRUE(gone);
    // Taken while the client is alive, then used after it has stopped.
    const pid_t pid = gone->pid();
    gone->stop();

    auto outcome = activate(pid);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failure, ApplicationActivationFailure::unavailable);
}

}  // namespace
