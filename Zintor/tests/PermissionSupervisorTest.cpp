/*
 * Drives the permission supervisor over simulated devices and a clock moved by hand, and the
 * search for conflicting switchers over real child processes. For the supervisor, a fixture turns
 * its questions into fields that a test sets; a table then arranges a state, runs one examination
 * and compares what changed. For the search, helpers build bundles on disk and run them under
 * display names private to the test. The last test joins both halves by letting a bundle's name
 * answer the supervisor's conflict question.
 */
#include <Zintor/PermissionSupervisor.h>

#include <Zintor/ConflictingSwitcher.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedKeyEventThread.h>
#include <platform/simulated/SimulatedKeyboardLayout.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <platform/UserProcesses.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>
#include <ostream>
#include <thread>

// POSIX leaves declaring environ to the program; environmentWithDisplay walks it.
extern char** environ;

namespace {

const QString tapRefused = QStringLiteral("键盘监听不可用，请检查权限后重启。");

// A disabled tap was started and then turned off underneath its owner, which differs from never
// having been started.
enum class Tap { none, listening, disabled };

// The examination on the simulated desktop: trust, the conflict scan and the keyboard thread
// are the test's to set.
class Supervision {
public:
    Supervision()
    {
        auto thread = std::make_unique<platform::SimulatedKeyEventThread>();
        // The tap takes ownership in the next step, so the plain pointer is taken first. It stays
        // usable only while keyboard lives.
        keyboardThread = thread.get();
        // The last argument discards each function it is given, so work the tap hands over there
        // does not run in these tests.
        keyboard = std::make_unique<Zintor::KeyboardTap>(std::move(thread), layout, [](std::function<void()>) {});
        preferences = std::make_unique<Zintor::Preferences>(std::make_shared<platform::MemoryDefaultsStore>(), applier,
                                                            loginItem, std::filesystem::path());
        // The closures capture this and read the fields at each call. A test can therefore change
        // trusted or conflict between examinations, but the object must stay at the address where
        // it was built.
        supervisor = std::make_unique<Zintor::PermissionSupervisor>(
            Zintor::PermissionSupervisor::Pieces{[this] {
                                                     ++trustQuestions;
                                                     return trusted;
                                                 },
                                                 [this] { return conflict; }, *keyboard, *preferences, scheduler,
                                                 [this] { ++dismissals; }, [this](bool on) { mark = on; }});
    }

    // Stopping first gives every arrangement the same starting point. It also renews the
    // generation, so a test has to note the generation after this call, not before.
    void arrangeTap(Tap tap)
    {
        keyboard->stop();
        if (tap == Tap::none)
            return;
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(keyboard->start());
        if (tap == Tap::disabled)
            keyboardThread->disable();
    }

    bool trusted = true;
    std::optional<QString> conflict;
    int trustQuestions = 0;
    int dismissals = 0;
    // Empty until the supervisor first reports, so comparing it with true or false also fails when
    // no report came.
    std::optional<bool> mark;

    platform::SimulatedKeyboardLayout layout = platform::SimulatedKeyboardLayout::us();
    platform::SimulatedKeyEventThread* keyboardThread = nullptr;
    std::unique_ptr<Zintor::KeyboardTap> keyboard;
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    std::unique_ptr<Zintor::Preferences> preferences;
    platform::ManualScheduler scheduler;
    // Declared last so that it is destroyed first: it works on the keyboard, preferences and
    // scheduler above.
    std::unique_ptr<Zintor::PermissionSupervisor> supervisor;
};

// One line of the table: the fields up to startSucceeds arrange the state before the examination,
// the rest say what must be seen after it.
struct Row {
    const char* name;
    // Empty means no examination came before. Otherwise one is run first with this answer, so
    // false followed by trusted true stands for trust being granted.
    std::optional<bool> lastTrust;
    bool trusted;
    bool enabled;
    bool conflicting;
    Tap tapBefore;
    bool startSucceeds;
    // What the examination did.
    bool tapCreated;
    // stop() ran: the generation is renewed (a start() that has to build a tap runs it first).
    bool tapStopped;
    int dismissals;
    // Whether the refusal message stands afterwards; false demands that no message is left at all.
    bool error;
    bool listening;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class SupervisionTable : public ::testing::TestWithParam<Row> {};

TEST_P(SupervisionTable, StartsOrStopsTheTapAndPublishesWhatItFound)
{
    const Row& row = GetParam();
    Supervision world;
    if (row.lastTrust) {
        world.trusted = *row.lastTrust;
        // With the switch off, this first examination records the trust without starting a tap.
        world.preferences->setEnabled(false);
        world.supervisor->refresh();
    }
    // Arranged after the first examination, which would otherwise stop the tap again, and before
    // refusal is set, since the arrangement itself needs a start that works.
    world.arrangeTap(row.tapBefore);
    world.trusted = row.trusted;
    world.preferences->setEnabled(row.enabled);
    if (row.conflicting)
        world.conflict = QStringLiteral("Brevox");
    world.keyboardThread->setRefusing(!row.startSucceeds);
    // An unrelated message is planted so that an empty result proves clearing. Every row but the
    // refused one must lose it, even where the tap is left alone.
    world.preferences->setRuntimeError(QStringLiteral("目标应用未能进入前台，请重试。"));
    // The arrangement may already have built a tap and renewed the generation, so both are
    // compared with their values from just before the examination.
    const int createdBefore = world.keyboardThread->createdCount();
    const QUuid generationBefore = world.keyboard->currentGeneration();
    world.dismissals = 0;

    world.supervisor->refresh();

    // A refused start counts as no creation yet still renews the generation:
    // RefusedTapPublishesTheMessage expects created false, stopped true and one dismissal.
    EXPECT_EQ(world.keyboardThread->createdCount() > createdBefore, row.tapCreated);
    EXPECT_EQ(world.keyboard->currentGeneration() != generationBefore, row.tapStopped);
    EXPECT_EQ(world.dismissals, row.dismissals);
    EXPECT_EQ(world.preferences->runtimeError(), row.error ? std::optional(tapRefused) : std::nullopt);
    EXPECT_EQ(world.preferences->listening(), row.listening);
    EXPECT_EQ(world.keyboardThread->isEnabled(), row.listening);
    EXPECT_EQ(world.preferences->trusted(), row.trusted);
    EXPECT_EQ(world.preferences->conflictingApp(),
              row.conflicting ? std::optional(QStringLiteral("Brevox")) : std::nullopt);
    // The mark follows the switch alone: in TrustWithdrawnStops it is true although nothing
    // listens any more.
    EXPECT_EQ(world.mark, row.enabled);
    EXPECT_EQ(world.supervisor->lastPermission(), row.trusted);
}

// The tap may listen only when trusted, switched on and free of conflict. Otherwise a stop runs if
// a tap exists or the trust differs from the last examination, and a first examination counts as
// different. That is why FirstWithoutTrustStopsTheTapItNeverStarted dismisses once and
// UntrustedAndUnchangedDoesNothing not at all. A successful start renews the generation without a
// dismissal. Row names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Examination, SupervisionTable,
    ::testing::Values(
        // name, last trust, trusted, enabled, conflict, tap before, start works
        //   -> created, stopped, dismissals, error, listening
        Row{"FirstWithoutTrustStopsTheTapItNeverStarted", std::nullopt, false, true, false, Tap::none, true, false,
            true, 1, false, false},
        Row{"FirstTrustedStarts", std::nullopt, true, true, false, Tap::none, true, true, true, 0, false, true},
        Row{"TrustGrantedStarts", false, true, true, false, Tap::none, true, true, true, 0, false, true},
        Row{"ListeningStaysAsItIs", true, true, true, false, Tap::listening, true, false, false, 0, false, true},
        Row{"ADisabledTapIsRebuilt", true, true, true, false, Tap::disabled, true, true, true, 0, false, true},
        Row{"RefusedTapPublishesTheMessage", true, true, true, false, Tap::none, false, false, true, 1, true, false},
        Row{"TrustWithdrawnStops", true, false, true, false, Tap::listening, true, false, true, 1, false, false},
        Row{"SwitchedOffStops", true, true, false, false, Tap::listening, true, false, true, 1, false, false},
        Row{"AConflictStops", true, true, true, true, Tap::listening, true, false, true, 1, false, false},
        Row{"ADisabledTapIsStoppedToo", true, true, false, false, Tap::disabled, true, false, true, 1, false, false},
        Row{"StoppedAndUnchangedDoesNothing", true, true, false, false, Tap::none, true, false, false, 0, false, false},
        Row{"UntrustedAndUnchangedDoesNothing", false, false, true, false, Tap::none, true, false, false, 0, false,
            false},
        Row{"TrustChangedStopsOnceMore", false, true, false, false, Tap::none, true, false, true, 1, false, false}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(Supervision, TheTimerExaminesEveryTwoSecondsUntilStopped)
{
    Supervision world;
    world.supervisor->startTimer();
    EXPECT_TRUE(world.supervisor->timerRunning());
    // Starting the timer examines nothing at once. The first question falls at 2.0 s, and the next
    // 4 s add those at 4 and 6 s, making three.
    world.scheduler.advance(1.9);
    EXPECT_EQ(world.trustQuestions, 0);
    world.scheduler.advance(0.1);
    EXPECT_EQ(world.trustQuestions, 1);
    EXPECT_TRUE(world.preferences->listening());
    world.scheduler.advance(4.0);
    EXPECT_EQ(world.trustQuestions, 3);

    world.supervisor->stopTimer();
    EXPECT_FALSE(world.supervisor->timerRunning());
    world.scheduler.advance(10.0);
    EXPECT_EQ(world.trustQuestions, 3);
}

// A conflicting switcher's bundle on disk: "<root>/<folder>/bin/switcher" named by Info.json.
QString makeBundle(const QTemporaryDir& root, const QString& folder, const QString& info)
{
    const QString bundle = root.filePath(folder);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(QDir().mkpath(bundle + QStringLiteral("/bin")));
    QFile infoFile(bundle + QStringLiteral("/Info.json"));
    EXPECT_TRUE(infoFile.open(QIODevice::WriteOnly));
    infoFile.write(info.toUtf8());
    // The program is copied, not linked: for a link, /proc/PID/exe would name the target and the
    // bundle folder would vanish from the path.
    const QString executable = bundle + QStringLiteral("/bin/switcher");
    // A real program, so that the bundle can also run.
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), executable));
    return executable;
}

// The environment of this process with DISPLAY set to the given value.
std::vector<std::string> environmentWithDisplay(const std::string& display)
{
    std::vector<std::string> environment;
    for (char** each = environ; *each; ++each) {
        // An inherited DISPLAY is dropped so that the new entry is the only one. The search is
        // pinned to position 0, so WAYLAND_DISPLAY=x stays.
        if (std::string_view(*each).rfind("DISPLAY=", 0) != 0)
            environment.emplace_back(*each);
    }
    environment.push_back("DISPLAY=" + display);
    return environment;
}

// A program running from a bundle on the given display, ended by its pid, bounded in time.
// With a command, a shell runs it first and the bundle's program only once a line arrives on
// its input (see proceed()), the way a launcher starts a program a moment after it started.
class RunningBundle {
public:
    RunningBundle(const QString& executable, const std::string& display, bool launchedThroughShell = false)
    {
        const std::string path = executable.toStdString();
        // The path after the script becomes the shell's $0. Because of exec the program takes over
        // the shell's process, so pid() names the same process before and after proceed().
        std::vector<std::string> arguments =
            launchedThroughShell ? std::vector<std::string>{"/bin/sh", "-c", "read line; exec \"$0\" 60", path}
                                 : std::vector<std::string>{path, "60"};
        // These pointers lead into the strings of arguments, which must stay unchanged until the
        // spawn; envp below depends on environment in the same way.
        std::vector<char*> argv;
        for (std::string& each : arguments)
            argv.push_back(each.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = environmentWithDisplay(display);
        std::vector<char*> envp;
        for (std::string& each : environment)
            envp.push_back(each.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int input[2] = {-1, -1};
        if (launchedThroughShell && pipe(input) == 0) {
            // The read end becomes the child's standard input. The write end is closed in the
            // child, which would otherwise hold its own pipe open and never see the end of input.
            posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, input[1]);
        }
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent keeps only the write end, for proceed(); without a shell input_ stays -1.
        if (input[0] >= 0)
            close(input[0]);
        input_ = input[1];
    }
    ~RunningBundle()
    {
        if (input_ >= 0)
            close(input_);
        end();
    }
    // A copy would close the same descriptor and kill the same pid a second time.
    RunningBundle(const RunningBundle&) = delete;
    RunningBundle& operator=(const RunningBundle&) = delete;

    pid_t pid() const { return pid_; }
    // Valid only for a bundle launched through the shell; otherwise there is no pipe and the
    // expectation fails.
    void proceed() { EXPECT_EQ(write(input_, "\n", 1), 1); }
    void end()
    {
        // Makes a second call harmless, such as the destructor's after an explicit end(). A pid of
        // 0 must not reach kill, where it means the caller's whole process group.
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A killed child keeps its entry in the process table until it is waited for. Polling
        // reaps it without blocking beyond five seconds.
        while (waitpid(pid_, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
};

// Until the process runs the executable (it starts as a fork of the test).
bool waitUntilExecuting(pid_t pid, const QString& executable)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // The link is compared as text, so executable must be an absolute path without symbolic
        // links in it.
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == executable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(ConflictingSwitcher, MatchesTheBundleFolderInAnyCaseAndAlwaysYieldsAName)
{
    QTemporaryDir root;
    const QString named = QStringLiteral(R"({"CFBundleExecutable": "bin/switcher", "CFBundleName": "Brevox Pro"})");
    const QString nameless = QStringLiteral(R"({"CFBundleExecutable": "bin/switcher"})");
    // The whole folder name has to match, so BrevoxHelper.app is no conflict. The name comes from
    // CFBundleName, or else from the folder without its ending: BREVOX.APP gives BREVOX. In the
    // last case the running file is bin/switcher while Info.json declares bin/other, so it is not
    // the bundle's program.
    struct Case {
        QString folder;
        QString info;
        std::optional<QString> name;
    } const cases[] = {
        {QStringLiteral("Brevox.app"), named, QStringLiteral("Brevox Pro")},
        {QStringLiteral("BREVOX.APP"), nameless, QStringLiteral("BREVOX")},
        {QStringLiteral("BrevoxHelper.app"), named, std::nullopt},
        {QStringLiteral("Other.app"), named, std::nullopt},
        {QStringLiteral("Brevox.app.d/Brevox.app"), QStringLiteral(R"({"CFBundleExecutable": "bin/other"})"),
         std::nullopt},
    };
    for (const Case& each : cases) {
        QTemporaryDir place(root.filePath(QStringLiteral("XXXXXX")));
        EXPECT_EQ(Zintor::conflictingSwitcherName(makeBundle(place, each.folder, each.info)), each.name)
            << each.folder.toStdString();
    }
    // The folder needs the .app ending, in any case, and a name in front of it, which /opt/.app
    // lacks.
    EXPECT_FALSE(Zintor::mayBelongToBundle(QStringLiteral("/usr/bin/brevox")));
    EXPECT_FALSE(Zintor::mayBelongToBundle(QStringLiteral("/opt/.app/bin/brevox")));
    EXPECT_TRUE(Zintor::mayBelongToBundle(QStringLiteral("/opt/Brevox.APP/bin/brevox")));
}

TEST(ConflictingSwitcher, DisplaysAreComparedByTheServerTheyName)
{
    // The screen number and a local host name drop out, so localhost:0.1 becomes :0. Another
    // display number or another host stays distinct.
    for (const char* same : {":0", ":0.0", "unix:0", "localhost:0.1"})
        EXPECT_EQ(platform::normalizedDisplay(same), QByteArray(":0")) << same;
    EXPECT_NE(platform::normalizedDisplay(":1"), QByteArray(":0"));
    EXPECT_NE(platform::normalizedDisplay("elsewhere:0"), QByteArray(":0"));
}

// Real processes under a bundle name and on a display of this test's own, so that no bundle
// run elsewhere on the machine, by another test program either, is counted. One scan lives
// through the whole test, as the application's does, and sees processes start and end.
TEST(ConflictingSwitcher, TheOldestOneOnThisDesktopIsFoundAsProcessesComeAndGo)
{
    const QLatin1String scanned("PellixScanTest.app");
    // The pid keeps parallel runs apart. No such display has to exist: the name is only an
    // environment entry, and sleep opens no display.
    const std::string here = ":pellix-scan-" + std::to_string(getpid());
    const std::string elsewhere = here + "-elsewhere";
    // The folders are declared before the processes, so the processes are ended before their files
    // are removed.
    QTemporaryDir older(QDir::temp().filePath(QStringLiteral("XXXXXX")));
    QTemporaryDir newer(QDir::temp().filePath(QStringLiteral("XXXXXX")));
    QTemporaryDir other(QDir::temp().filePath(QStringLiteral("XXXXXX")));
    const QString first =
        makeBundle(older, QStringLiteral("PellixScanTest.app"),
                   QStringLiteral(R"({"CFBundleExecutable": "bin/switcher", "CFBundleName": "Older"})"));
    const QString second = makeBundle(newer, QStringLiteral("pellixscantest.APP"),
                                      QStringLiteral(R"({"CFBundleExecutable": "bin/switcher"})"));
    const QString third =
        makeBundle(other, QStringLiteral("PellixScanTest.app"),
                   QStringLiteral(R"({"CFBundleExecutable": "bin/switcher", "CFBundleName": "Elsewhere"})"));
    Zintor::ConflictingSwitcherScan scan(scanned,
                                         platform::DesktopSession{QByteArray::fromStdString(here), std::nullopt});
    EXPECT_EQ(scan.find(), std::nullopt);

    const RunningBundle onAnotherDisplay(third, elsewhere);
    // Just after the spawn the child may not be running the bundle's file yet, and finding nothing
    // would then prove nothing about the display.
    ASSERT_TRUE(waitUntilExecuting(onAnotherDisplay.pid(), third));
    EXPECT_EQ(scan.find(), std::nullopt);

    // Seen while its launcher still runs, then again once the bundle's program does.
    RunningBundle oldest(first, here, true);
    EXPECT_EQ(scan.find(), std::nullopt);
    // The exec changes the executable but neither the pid nor the start time, so a verdict
    // remembered by pid alone would be out of date here.
    oldest.proceed();
    ASSERT_TRUE(waitUntilExecuting(oldest.pid(), first));
    EXPECT_EQ(scan.find(), QStringLiteral("Older"));

    const RunningBundle youngest(second, here);
    ASSERT_TRUE(waitUntilExecuting(youngest.pid(), second));
    EXPECT_EQ(scan.find(), QStringLiteral("Older"));
    // A new scan finds the same at its first look.
    EXPECT_EQ(Zintor::ConflictingSwitcherScan(scanned,
                                              platform::DesktopSession{QByteArray::fromStdString(here), std::nullopt})
                  .find(),
              QStringLiteral("Older"));

    oldest.end();
    // With the oldest gone the younger one is next. Its Info.json holds no name, so the folder
    // pellixscantest.APP supplies it.
    EXPECT_EQ(scan.find(), QStringLiteral("pellixscantest"));

    // Oldest first, and this process is never offered.
    std::vector<pid_t> order;
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The filter sees paths only, so the bundle on the other display is listed too. It started
    // before the youngest and comes first.
    for (const platform::UserProcess& each : platform::userProcessesInStartOrder([&](const QString& path) {
             EXPECT_NE(path, self);
             return path == third || path == second;
         }))
        order.push_back(each.pid);
    EXPECT_EQ(order, (std::vector<pid_t>{onAnotherDisplay.pid(), youngest.pid()}));
}

TEST(Supervision, ANamelessConflictingSwitcherKeepsTheTapStopped)
{
    QTemporaryDir root;
    const QString executable =
        makeBundle(root, QStringLiteral("brevox.app"), QStringLiteral(R"({"CFBundleExecutable": "bin/switcher"})"));
    Supervision world;
    // Replaces the fixture's supervisor with one whose conflict answer comes from the real lookup.
    // The closure refers to executable, which is declared before world and so outlives it.
    world.supervisor = std::make_unique<Zintor::PermissionSupervisor>(Zintor::PermissionSupervisor::Pieces{
        [] { return true; }, [&] { return Zintor::conflictingSwitcherName(executable); }, *world.keyboard,
        *world.preferences, world.scheduler, [] {}, [](bool) {}});
    world.supervisor->refresh();
    EXPECT_EQ(world.preferences->conflictingApp(), QStringLiteral("brevox"));
    // Trust is given and the switch is on by default, so the conflict alone holds the tap back.
    // Had the missing name produced an empty answer, the tap would have been started.
    EXPECT_FALSE(world.keyboard->isInstalled());
    EXPECT_EQ(world.keyboardThread->createdCount(), 0);
}

}  // namespace
