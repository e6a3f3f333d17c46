// The X11 workspace and window access on a real X server, against the fixture client.
#include <platform/x11/X11Workspace.h>

#include <FixtureClient.h>
#include <XTestKeyboard.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace {

using pellix::testing::FixtureClient;

// Pairs the workspace with a separate window access, both made by the member initializers, so
// SetUp only has to check them. There is no event loop here: the tests wait on lines the client
// prints or poll until a condition holds.
class X11WorkspaceDesktopTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(workspace && windows) << "no X display"; }

    // No desktop entries: what the host has installed plays no part.
    std::unique_ptr<platform::Workspace> workspace = platform::makeX11Workspace(platform::DesktopEntryIndex());
    std::unique_ptr<platform::WindowAccess> windows = platform::makeX11WindowAccess();
};

// Checks both sides of a false process id: the claimed process gains neither a window nor an
// application, and the window is still found under the process that really made it.
TEST_F(X11WorkspaceDesktopTest, WindowClaimingAForeignPidBelongsToItsRealOwner)
{
    // This test process owns no window; a fixture claims to be it from another machine.
    auto liar = FixtureClient::start({"--pid", std::to_string(getpid()), "--client-machine", "elsewhere.invalid"});
    ASSERT_TRUE(liar);
    // An empty list, not an empty optional, is expected: the query succeeds and finds no windows.
    EXPECT_EQ(windows->windows(getpid()), std::vector<platform::WindowId>{});
    EXPECT_EQ(workspace->runningApplication(getpid()), nullptr);
    auto owned = windows->windows(liar->pid());
    ASSERT_TRUE(owned);
    EXPECT_EQ(*owned, liar->windows());
}

// Follows one handle from a running client, through a client without windows, to an ended process.
// Losing the windows must not count as termination.
TEST_F(X11WorkspaceDesktopTest, HandleFollowsTheProcessLife)
{
    for (pid_t invalid : {0, -1})
        EXPECT_EQ(workspace->runningApplication(invalid), nullptr) << invalid;

    auto fixture = FixtureClient::start({"--class", "Life"});
    ASSERT_TRUE(fixture);
    auto app = workspace->runningApplication(fixture->pid());
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->isTerminated());
    EXPECT_FALSE(app->isHidden());
    EXPECT_EQ(app->bundleLocator(), std::nullopt) << "no desktop entry describes it";
    EXPECT_EQ(app->iconIdentity().executableURL.value_or("").section('/', -1), "pellix-fixture-app");

    fixture->closeWindows();
    ASSERT_TRUE(fixture->waitForLine("closed " + std::to_string(fixture->windows().front())));
    // The client's own line says only that it closed the window; the window access may still list
    // it until the window manager has caught up.
    ASSERT_TRUE(pellix::testing::waitUntil([&] { return windows->windows(fixture->pid())->empty(); }));
    EXPECT_FALSE(app->isTerminated()) << "still running without windows";
    bool opened = false;
    std::optional<std::string> error;
    // The handler writes to locals by reference and the result is checked right after the call, so
    // this failure has to be reported before openApplication returns.
    workspace->openApplication(*app, [&](std::optional<std::string> e) {
        opened = true;
        error = e;
    });
    EXPECT_TRUE(opened && error) << "no window to show and no D-Bus activation";

    fixture->stop();
    // Nothing is waited for after stop(), so the handle must notice the end of the process when
    // asked, not through a later event.
    EXPECT_TRUE(app->isTerminated());
    EXPECT_FALSE(app->isActive());
    EXPECT_EQ(workspace->runningApplication(app->processIdentifier()), nullptr);
}

// Uses one client per kind of window, so that role, minimized state and main window can each be
// compared with a counterexample.
TEST_F(X11WorkspaceDesktopTest, WindowsReadTheirRoleStateAndOrder)
{
    auto dock = FixtureClient::start({"--type", "dock"});
    auto minimized = FixtureClient::start({"--windows", "2", "--minimized"});
    auto dialog = FixtureClient::start({"--type", "dialog"});
    ASSERT_TRUE(dock && minimized && dialog);

    EXPECT_EQ(windows->role(dock->windows().front()), platform::WindowRole::dock);
    EXPECT_EQ(windows->role(dialog->windows().front()), platform::WindowRole::application);
    EXPECT_EQ(windows->mainWindow(dialog->pid()), std::nullopt) << "a dialog is not a main window";
    for (auto window : minimized->windows())
        EXPECT_EQ(windows->isMinimized(window), true);
    EXPECT_EQ(windows->isMinimized(dialog->windows().front()), false);

    auto both = windows->windows(minimized->pid());
    ASSERT_TRUE(both);
    // The access returns stacking order and the client its own order, so only the contents are
    // compared. The form with four iterators also fails when the lengths differ.
    EXPECT_TRUE(
        std::is_permutation(both->begin(), both->end(), minimized->windows().begin(), minimized->windows().end()));
    EXPECT_EQ(windows->mainWindow(minimized->pid()), both->front()) << "main is the topmost normal window";
    EXPECT_FALSE(windows->unminimize(0x7fffffff)) << "no such window";
}

// Separates the two sources of the answer: while an application is active its active window
// counts, and once another takes over, the window that last received a key does.
TEST_F(X11WorkspaceDesktopTest, FocusedWindowIsTheActiveOneElseTheOneLastTypedIn)
{
    auto worked = FixtureClient::start({"--class", "Worked", "--windows", "2"});
    auto other = FixtureClient::start({"--class", "Other"});
    ASSERT_TRUE(worked && other);
    // The window manager focuses new windows some time after it has taken them on, so
    // the focus is settled on the other application before anything is asked.
    auto otherApp = workspace->runningApplication(other->pid());
    ASSERT_TRUE(otherApp && otherApp->activate());
    ASSERT_TRUE(other->waitForLine("focus-in " + std::to_string(other->windows().front())));
    ASSERT_TRUE(pellix::testing::waitUntil([&] { return otherApp->isActive(); }));
    EXPECT_EQ(windows->focusedWindow(worked->pid()), std::nullopt) << "not active and never typed in";

    auto app = workspace->runningApplication(worked->pid());
    ASSERT_TRUE(app && app->activate());
    ASSERT_TRUE(pellix::testing::waitUntil([&] { return app->isActive(); }));
    // Either of the two windows may become active, so the test asks which one did and uses that id
    // from here on.
    const auto active = windows->focusedWindow(worked->pid());
    ASSERT_TRUE(active);
    // The key goes to the window with the input focus: wait until it is there.
    ASSERT_TRUE(worked->waitForLine("focus-in " + std::to_string(*active)));
    pellix::testing::XTestKeyboard keyboard;
    keyboard.type('a');
    // The client names the window and keycode it received, which proves that the key reached this
    // window before the focus moves away.
    ASSERT_TRUE(worked->waitForLine("key " + std::to_string(*active) + " " + std::to_string(keyboard.keycode('a'))));

    ASSERT_TRUE(otherApp->activate());
    ASSERT_TRUE(pellix::testing::waitUntil([&] { return otherApp->isActive(); }));
    EXPECT_FALSE(app->isActive());
    // The application is no longer active, so the same window can be returned only because of the
    // key typed in it.
    EXPECT_EQ(windows->focusedWindow(worked->pid()), active);
}

}  // namespace
