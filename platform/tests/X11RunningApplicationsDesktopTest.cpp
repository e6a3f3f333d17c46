// The running applications of the X11 workspace on a real X server: listed from the
// window manager's client list, named through desktop entries in a private XDG data
// folder, kept current by events and reported to observers.
#include <platform/x11/X11Workspace.h>

#include "TestFiles.h"

#include <EventLoopWait.h>
#include <FixtureClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using pellix::testing::FixtureClient;
using platform::ActivationPolicy;
using platform::RunningApplication;
using platform::WorkspaceEvent;

// Gives each test its own data folder, a workspace built over it and two lists that observers fill
// with process ids. The members are destroyed in reverse order, so the workspace goes before the
// folder it reads and before the QCoreApplication whose event loop serves it.
class X11RunningApplicationsDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        const QDir root(data.path());
        ASSERT_TRUE(root.mkpath("applications") && root.mkpath("icons/hicolor/64x64/apps"));
        // The theme declares one fixed directory of size 64, the one beta's icon is saved in, so
        // the name pellix-test-beta can be resolved through the theme.
        writeFile("icons/hicolor/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
        // Red marks the icon found by theme name and green the one found by file path, so a single
        // pixel later tells which lookup produced an image.
        ASSERT_TRUE(solidImage(Qt::red).save(data.filePath("icons/hicolor/64x64/apps/pellix-test-beta.png")));
        ASSERT_TRUE(solidImage(Qt::green).save(data.filePath("alpha.png")));
        // Each of the three entries can be reached by a different key. Alpha's file id differs
        // from its window class, so StartupWMClass has to match; beta and gamma carry no such line
        // and are found by file id.
        writeFile("applications/pellix-test-alpha.desktop",
                  "[Desktop Entry]\nType=Application\nName=Alpha Editor\nStartupWMClass=PellixAlpha\nIcon=" +
                      data.filePath("alpha.png").toStdString() + "\n");
        writeFile("applications/org.pellix.Beta.desktop",
                  "[Desktop Entry]\nType=Application\nName=Beta Mail\nIcon=pellix-test-beta\n");
        writeFile("applications/pellixgamma.desktop", "[Desktop Entry]\nType=Application\nName=Gamma\n");
        // Only this folder holds entries and icons, whatever the host has installed.
        setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
        setenv("XDG_DATA_DIRS", data.path().toUtf8().constData(), 1);

        // Made only after the files are written and both variables are set, because the workspace
        // is given no index here and has to find the entries through the environment.
        workspace = platform::makeX11Workspace();
        ASSERT_TRUE(workspace) << "no X display";
        for (auto event : {WorkspaceEvent::applicationActivated, WorkspaceEvent::applicationTerminated})
            workspace->addObserver(event, [this, event](const std::shared_ptr<RunningApplication>& application) {
                // A fatal assertion leaves only this callback, which is enough to keep a null
                // application from being dereferenced below.
                ASSERT_TRUE(application);
                (event == WorkspaceEvent::applicationActivated ? activated : terminated)
                    .push_back(application->processIdentifier());
            });
    }

    static QImage solidImage(Qt::GlobalColor colour)
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    void writeFile(const QString& relativePath, const std::string& contents)
    {
        ASSERT_TRUE(writeTestFile(data.filePath(relativePath), QByteArray::fromStdString(contents)));
    }

    // Only the socket notifiers and queued notifications bring changes in, unless the
    // condition asks the workspace.
    static bool spinUntil(const std::function<bool()>& condition)
    {
        return pellix::testing::processEventsUntil(condition, 10000);
    }

    // Asks the workspace for a fresh list at each call, so using it in a wait condition also makes
    // the workspace take in changes. Null means the process is not listed.
    std::shared_ptr<RunningApplication> listed(pid_t pid)
    {
        for (auto& application : workspace->runningApplications())
            if (application->processIdentifier() == pid)
                return application;
        return nullptr;
    }

    static bool contains(const std::vector<pid_t>& pids, pid_t pid)
    {
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    }

    // QCoreApplication keeps references to argc and argv, so they are members declared ahead of it
    // and outlive it. The name needs 8 bytes: seven letters and the terminating NUL.
    int argc = 1;
    char name[8] = "desktop";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    QTemporaryDir data;
    std::unique_ptr<platform::Workspace> workspace;
    // Process ids in the order the reports arrive, repeats included: back() is the latest
    // activation, and counting an id shows how often it was reported.
    std::vector<pid_t> activated;
    std::vector<pid_t> terminated;
};

// Runs five clients side by side, three described by entries and two not, and checks order, name,
// policy, entry and icons for each kind.
TEST_F(X11RunningApplicationsDesktopTest, ListsApplicationsWithTheirEntriesPoliciesAndIcons)
{
    // Matched by StartupWMClass, by _GTK_APPLICATION_ID and by the WM_CLASS instance as file id.
    auto alpha = FixtureClient::start({"--class", "PellixAlpha", "--instance", "alpha"});
    // No entry mentions the class Bx, so only the application id can lead to Beta Mail. Its two
    // windows must still make one application.
    auto beta = FixtureClient::start({"--class", "Bx", "--gtk-application-id", "org.pellix.Beta", "--windows", "2"});
    auto gamma = FixtureClient::start({"--class", "Gamma", "--instance", "pellixgamma", "--icon", "48"});
    auto skipping = FixtureClient::start({"--class", "PellixSkipping", "--skip-taskbar"});
    auto dock = FixtureClient::start({"--class", "PellixDock", "--type", "dock"});
    ASSERT_TRUE(alpha && beta && gamma && skipping && dock);
    const std::vector<pid_t> started = {alpha->pid(), beta->pid(), gamma->pid(), skipping->pid(), dock->pid()};
    // A started client is not necessarily in the window manager's list yet, so the test waits
    // until all five are listed before it compares anything.
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(started.begin(), started.end(), [&](pid_t pid) { return listed(pid) != nullptr; });
    }));

    // The display may show other applications too. Only the started ones are kept, which leaves
    // their relative order to compare.
    std::vector<pid_t> order;
    for (auto& application : workspace->runningApplications())
        if (contains(started, application->processIdentifier()))
            order.push_back(application->processIdentifier());
    EXPECT_EQ(order, started) << "in the order they were first seen";

    struct Expected {
        pid_t pid;
        const char* name;
        ActivationPolicy policy;
        std::optional<std::string> entry;
    };
    const std::string applications = data.filePath("applications").toStdString();
    // The last two rows have no entry, so the name falls back to the window class and the locator
    // is empty. They are accessory for different reasons: one asks to be left out of the taskbar,
    // the other is a dock.
    const std::vector<Expected> expected = {
        {alpha->pid(), "Alpha Editor", ActivationPolicy::regular, applications + "/pellix-test-alpha.desktop"},
        {beta->pid(), "Beta Mail", ActivationPolicy::regular, applications + "/org.pellix.Beta.desktop"},
        {gamma->pid(), "Gamma", ActivationPolicy::regular, applications + "/pellixgamma.desktop"},
        {skipping->pid(), "PellixSkipping", ActivationPolicy::accessory, std::nullopt},
        {dock->pid(), "PellixDock", ActivationPolicy::accessory, std::nullopt},
    };
    for (const Expected& e : expected) {
        auto application = listed(e.pid);
        ASSERT_TRUE(application) << e.name;
        EXPECT_EQ(application->localizedName(), QString(e.name));
        EXPECT_EQ(application->activationPolicy(), e.policy) << e.name;
        EXPECT_EQ(application->bundleLocator(), e.entry) << e.name;
        const auto identity = application->iconIdentity();
        EXPECT_EQ(identity.pid, e.pid);
        EXPECT_TRUE(identity.launchDate) << e.name;
        // section('/', -1) keeps what follows the last slash. A missing URL becomes an empty
        // string, so it fails the comparison instead of throwing.
        EXPECT_EQ(identity.executableURL.value_or("").section('/', -1), "pellix-fixture-app") << e.name;
        EXPECT_EQ(identity.bundleURL.has_value(), e.entry.has_value()) << e.name;
    }
    EXPECT_EQ(listed(beta->pid())->iconIdentity().bundleIdentifier, "org.pellix.Beta.desktop");

    // The entry's Icon as a file path and as a theme name; an entry without one gives none.
    const QImage alphaIcon = workspace->iconForFile(QString::fromStdString(*expected[0].entry));
    const QImage betaIcon = workspace->iconForFile(QString::fromStdString(*expected[1].entry));
    EXPECT_EQ(alphaIcon.size(), QSize(64, 64));
    EXPECT_EQ(alphaIcon.pixel(10, 10), QColor(Qt::green).rgba());
    EXPECT_EQ(betaIcon.size(), QSize(64, 64));
    EXPECT_EQ(betaIcon.pixel(10, 10), QColor(Qt::red).rgba());
    // Gamma's entry exists but has no Icon line, while the next path does not exist at all. Both
    // must give a null image.
    EXPECT_TRUE(workspace->iconForFile(QString::fromStdString(*expected[2].entry)).isNull());
    EXPECT_TRUE(workspace->iconForFile(data.filePath("missing.desktop")).isNull());

    // The window's own icon.
    const QImage gammaIcon = listed(gamma->pid())->icon();
    // The entry for gamma names no icon, so a blue image of 48 pixels, the size passed to the
    // client, can only come from its window.
    EXPECT_EQ(gammaIcon.size(), QSize(48, 48));
    EXPECT_EQ(gammaIcon.pixel(0, 0), QColor(Qt::blue).rgba());
}

// Moves the activation between two clients and checks that the observer's report, the front
// application and the handle's own state agree after each move.
TEST_F(X11RunningApplicationsDesktopTest, FrontApplicationFollowsActivationAndIsReported)
{
    auto alpha = FixtureClient::start({"--class", "PellixAlpha"});
    auto beta = FixtureClient::start({"--class", "Bx", "--gtk-application-id", "org.pellix.Beta"});
    ASSERT_TRUE(alpha && beta);
    ASSERT_TRUE(spinUntil([&] { return listed(alpha->pid()) && listed(beta->pid()); }));
    // The window manager focuses new windows some time after it has taken them on: let
    // that settle before the front application is followed.
    ASSERT_TRUE(listed(beta->pid())->activate());
    // Beta holding the focus is the known starting point, which makes the first step of the loop,
    // to alpha, a real change.
    ASSERT_TRUE(beta->waitForLine("focus-in " + std::to_string(beta->windows().front())));

    // Each step activates the client that is not in front, and the third returns to one already
    // reported. Comparing only the latest report keeps earlier entries from deciding the result.
    for (const auto* fixture : {alpha.get(), beta.get(), alpha.get()}) {
        const pid_t pid = fixture->pid();
        ASSERT_TRUE(listed(pid)->activate());
        // Only the event loop runs here: the report comes through the socket notifier.
        ASSERT_TRUE(spinUntil([&] { return !activated.empty() && activated.back() == pid; })) << pid;
        auto front = workspace->frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->processIdentifier(), pid);
        EXPECT_TRUE(front->isActive());
    }
}

// Stops a client with two windows and checks that its end is reported once for the process, not
// once per window, while the other client stays listed.
TEST_F(X11RunningApplicationsDesktopTest, QuittingIsReportedOnceAndLeavesTheList)
{
    auto alpha = FixtureClient::start({"--class", "PellixAlpha"});
    auto beta = FixtureClient::start({"--class", "Bx", "--windows", "2"});
    ASSERT_TRUE(alpha && beta);
    ASSERT_TRUE(spinUntil([&] { return listed(alpha->pid()) && listed(beta->pid()); }));
    // The handle is taken while the client still runs, since the list no longer offers it
    // afterwards.
    const auto quitting = listed(beta->pid());
    const pid_t pid = beta->pid();

    beta->stop();
    // The condition looks only at the recorded reports and never asks the workspace, so the event
    // loop alone has to deliver the news.
    ASSERT_TRUE(spinUntil([&] { return contains(terminated, pid); }));
    EXPECT_TRUE(quitting->isTerminated());
    // Once the window manager has dropped its windows from the client list, that change
    // has reached the workspace too; any second report would be queued by now.
    auto probe = platform::makeX11WindowAccess();
    ASSERT_TRUE(probe);
    // The first half requires the query itself to succeed; only then is the empty result taken to
    // mean that the windows are gone.
    ASSERT_TRUE(pellix::testing::waitUntil([&] { return probe->windows(pid) && probe->windows(pid)->empty(); }));
    EXPECT_EQ(listed(pid), nullptr);
    EXPECT_EQ(workspace->runningApplication(pid), nullptr);
    // Delivers whatever is still queued, so that a duplicate report would be in the list before it
    // is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(terminated.begin(), terminated.end(), pid), 1);
    EXPECT_FALSE(contains(terminated, alpha->pid()));
    EXPECT_TRUE(listed(alpha->pid()));
}

}  // namespace
