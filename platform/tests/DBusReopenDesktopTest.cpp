// Reopening an application that shows no window, through D-Bus activation, on a private
// session bus.
#include <platform/x11/X11Workspace.h>

#include <FixtureClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

// Programs must declare this themselves; it hands the test's environment to the spawned daemon.
extern char** environ;

namespace {

using pellix::testing::FixtureClient;
using pellix::testing::waitUntil;

// A session bus of the test's own, stopped by its pid.
class PrivateBus {
public:
    // Starts dbus-daemon with its output on a pipe and takes the first line as the bus address.
    // Reading that line also waits for the daemon to be ready to give one. If the pipe or the
    // spawn fails, the address stays empty, which the test checks first.
    PrivateBus()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char program[] = "dbus-daemon";
        char session[] = "--session";
        // Keeps the daemon under the spawned pid, the one the destructor signals and waits for.
        char nofork[] = "--nofork";
        char print[] = "--print-address=1";
        char* argv[] = {program, session, nofork, print, nullptr};
        if (posix_spawnp(&pid_, program, &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // While this copy of the write end is open, the loop below would never see end of file if
        // the daemon died early.
        close(fds[1]);
        std::string line;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fds[0]);
        address_ = line;
    }
    ~PrivateBus()
    {
        // kill with pid 0 would signal the test's own process group.
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        // Each poll also reaps the daemon if it has ended. After SIGKILL, which cannot be ignored,
        // a blocking wait will do.
        if (!waitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(3))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// Answers org.freedesktop.Application.Activate and counts the calls.
class ActivatableApplication final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message to Qt, which answers it with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.Application") ||
            message.member() != QLatin1String("Activate"))
            return false;
        ++activations;
        connection.send(message.createReply());
        return true;
    }
    int activations = 0;
};

// Must match the entry's file name without .desktop, and the object path registered below with
// slashes for dots.
constexpr char busName[] = "org.pellix.FixtureApp";

TEST(DBusReopenDesktopTest, ApplicationWithoutWindowsIsActivatedOverDBusWhenItsEntryAllows)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    // Has to come before anything opens the session bus, or the calls would go to the user's own.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    int argc = 1;
    char name[] = "dbus-reopen";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    auto service = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "fixture-service");
    ActivatableApplication activatable;
    // The object goes first: once the name is owned, a call may arrive and must find it.
    ASSERT_TRUE(service.registerVirtualObject("/org/pellix/FixtureApp", &activatable));
    ASSERT_TRUE(service.registerService(busName));

    QTemporaryDir dataFolder;
    ASSERT_TRUE(QDir(dataFolder.path()).mkpath("applications"));
    const std::string applications = dataFolder.filePath("applications").toStdString();
    const std::string activatableEntry = applications + "/org.pellix.FixtureApp.desktop";
    std::ofstream(activatableEntry) << "[Desktop Entry]\nType=Application\nName=Fixture\nDBusActivatable=true\n";
    std::ofstream(applications + "/org.pellix.Plain.desktop")
        << "[Desktop Entry]\nType=Application\nName=Plain\nExec=/bin/false\nDBusActivatable=false\n";

    // Their only windows are docks, which are nothing to bring back; WM_CLASS names the entries.
    auto fixture = FixtureClient::start({"--type", "dock", "--class", "org.pellix.FixtureApp"});
    auto plainFixture = FixtureClient::start({"--type", "dock", "--class", "org.pellix.Plain"});
    ASSERT_TRUE(fixture && plainFixture);
    // The index is given just the temporary folder, not the system's entries.
    auto workspace = platform::makeX11Workspace(platform::DesktopEntryIndex({dataFolder.path()}));
    ASSERT_TRUE(workspace);
    auto app = workspace->runningApplication(fixture->pid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleLocator(), activatableEntry);

    // The outer optional tells whether the callback has run, the inner one holds its error: an
    // inner nullopt is success.
    std::optional<std::optional<std::string>> answer;
    QEventLoop loop;
    workspace->openApplication(*app, [&](std::optional<std::string> error) {
        answer = error;
        loop.quit();
    });
    // The callback may already have run inside openApplication. Its quit would then have had no
    // effect on a loop not yet started, and exec would sit out the full five seconds.
    if (!answer) {
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(activatable.activations, 1);

    // An entry that does not allow it: refused at once, and its command is never run.
    auto plain = workspace->runningApplication(plainFixture->pid());
    ASSERT_TRUE(plain && plain->bundleLocator());
    // Otherwise the first answer would pass for the second.
    answer.reset();
    workspace->openApplication(*plain, [&](std::optional<std::string> error) { answer = error; });
    // No event loop runs here, so the refusal must arrive before openApplication returns.
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->has_value());
    // Still 1, from the first application: the refused one sent no Activate to this service.
    EXPECT_EQ(activatable.activations, 1);
}

}  // namespace
