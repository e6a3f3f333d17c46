/*
 * Exercises the process that swaps an installed bundle for a staged one: its command line, the
 * wait for the parent, the swap with its rollback, and a full run with real processes. The install
 * tests call install with a scripted parent state and relaunch and with a file system that fails
 * chosen steps, then read the result from marker files on disk. The order under test is wait, move
 * the old bundle aside, move the new one in, relaunch, clean up. When a step after the wait fails,
 * the old bundle is put back and relaunched, provided it can be moved back.
 */
#include <OrvelAppUpdater/OrvelUpdateHelper.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

#include "install/HelperSteps.h"
#include "UpdateArchiveFixture.h"

#include <platform/ProcessStat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvelAppUpdater;
using namespace OrvelAppUpdater::OrvelUpdateHelper;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Polls about every 10 ms. The condition is tested before the clock, so it gets at least one try
// even with a limit of zero, and the steady clock keeps the limit independent of changes to the
// system time.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The swap gives its backup (.previous-) and its copy (.incoming-) dot-prefixed names beside the
// installed bundle, so an empty result means that neither was left behind.
std::vector<std::string> hiddenSiblings(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with('.')) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

TEST(OrvelUpdateHelper, CommandLine)
{
    const auto line = [](const char* pid) {
        return QStringList{"/s/Pellix", "--orvel-update-helper", "/a/Pellix.app", pid};
    };
    for (const char* pid : {"1", "+12", "2147483647"}) {
        EXPECT_TRUE(helperParent(line(pid))) << pid;
    }
    EXPECT_EQ(helperParent(line("+12")), 12);
    // Zero, negative numbers, numbers above the 32-bit signed range and text with anything but
    // ASCII digits after the sign are refused. 4294967296 is 2 to the power of 32 and would become
    // 0 if cut to 32 bits, so the range has to be checked before narrowing.
    for (const char* pid : {"0", "-5", "2147483648", "4294967296", "12a", " 12", "", "１２"}) {
        EXPECT_FALSE(helperParent(line(pid))) << pid;
    }
    QStringList five = line("12");
    five.append("extra");
    EXPECT_FALSE(helperParent(five));
    EXPECT_FALSE(helperParent({"/s/Pellix", "/a/Pellix.app", "--orvel-update-helper", "12"}));
    EXPECT_FALSE(runIfRequested({"/s/Pellix", "--preview"}));
}

TEST(OrvelUpdateHelper, WaitsUpTo200PausesAndOneLastProbe)
{
    struct Case {
        std::vector<ParentState> answers;  // the last repeats
        bool ended;
        int pauses;
    };
    // The 200 running answers use up all pauses; the 201st probe then finds the parent ended, and
    // that still counts.
    std::vector<ParentState> lastChance(200, ParentState::running);
    lastChance.push_back(ParentState::ended);
    // A parent that keeps running costs 200 pauses and 201 probes. An unknown state ends the wait
    // at once as not ended: the last case pauses once after the running answer and not again after
    // the unknown one.
    const Case cases[] = {
        {{ParentState::ended}, true, 0},
        {{ParentState::running, ParentState::running, ParentState::ended}, true, 2},
        {{ParentState::running}, false, 200},
        {lastChance, true, 200},
        {{ParentState::running, ParentState::unknown}, false, 1},
    };
    for (const Case& c : cases) {
        std::size_t probes = 0;
        int pauses = 0;
        // The index stops at the last answer, so three answers are read as 0, 1, 2, 2 and so on,
        // and a script with a single answer can serve all 201 probes.
        const ParentWait wait{[&] { return c.answers[std::min(probes++, c.answers.size() - 1)]; }, [&] { ++pauses; }};
        EXPECT_EQ(waitForParent(wait), c.ended);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_LE(probes, 201u);
    }
}

TEST(OrvelUpdateHelper, AZombieOrAReusedPidCountsAsEnded)
{
    const pid_t child = fork();
    if (child == 0) {
        // _exit leaves without running the exit handlers or flushing the buffers that the fork
        // copied from the test process.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    const std::optional<platform::ProcessStat> self = platform::readProcessStat(getpid());
    ASSERT_TRUE(self);
    EXPECT_TRUE(
        waitUntil([&] { return probeParent(child, self->startTime) == ParentState::ended; }, std::chrono::seconds(5)));
    int status = 0;
    // Until it is reaped, the exited child keeps its process entry; after this call the next probe
    // finds no such process.
    waitpid(child, &status, 0);
    EXPECT_EQ(probeParent(child, self->startTime), ParentState::ended) << "gone";
    // This process started before itself-as-helper would have: a later start means another process.
    EXPECT_EQ(probeParent(getpid(), self->startTime), ParentState::running);
    // A start equal to the limit counts as running. Moving the limit back by one unit makes the
    // same live process look like a later one that took over the pid.
    EXPECT_EQ(probeParent(getpid(), self->startTime - 1), ParentState::ended);
}

// Real file operations, with chosen ones failing or seen as crossing file systems.
class ScriptedFileSystem : public SwapFileSystem {
public:
    // Asked before each rename; true makes it throw with nothing moved. A test can so fail one
    // step by its paths and let the others, such as the move back, work.
    std::function<bool(const fs::path& from, const fs::path& to)> failRename = [](const fs::path&, const fs::path&) {
        return false;
    };
    bool failCopy = false;
    bool crossDevice = false;

    void rename(const fs::path& from, const fs::path& to) override
    {
        if (failRename(from, to)) {
            throw fs::filesystem_error("rename", from, to, std::make_error_code(std::errc::permission_denied));
        }
        SwapFileSystem::rename(from, to);
    }
    void copyTree(const fs::path& from, const fs::path& to) override
    {
        // The real copy runs first, so the failure leaves copied files on disk for the install to
        // clear away.
        SwapFileSystem::copyTree(from, to);
        if (failCopy) {
            throw fs::filesystem_error("write", to, std::make_error_code(std::errc::no_space_on_device));
        }
    }
    bool sameFileSystem(const fs::path& item, const fs::path& folder) override
    {
        // The temporary folders share one file system, so the flag only changes the answer; that
        // is enough to send the install down its copying path.
        return !crossDevice && SwapFileSystem::sameFileSystem(item, folder);
    }
};

// Sets up an installed and a staged bundle under one temporary root, told apart by the marker
// files old and new. The members are public because the case tables reach them through a
// HelperInstallTest reference from a derived test class, where protected access would not compile.
// The paths are built from one another, so their declaration order matters.
class HelperInstallTest : public testing::Test {
public:
    QTemporaryDir root;
    fs::path applications = fs::path(root.path().toStdString()) / "Applications";
    fs::path installed = applications / "Pellix.app";
    fs::path staging = fs::path(root.path().toStdString()) / "pellix-updates/pellix-update-1234";
    fs::path source = staging / "Pellix.app";
    std::vector<fs::path> relaunched;
    std::vector<bool> relaunchedNew;  // whether each relaunch found the new bundle in place
    // How many of the next relaunches throw. It counts down, so with 1 the new application fails
    // to start and the old one then succeeds.
    int failingRelaunches = 0;
    ScriptedFileSystem files;

    void SetUp() override
    {
        writeBundle(installed);
        std::ofstream(installed / "old") << "old";
        writeBundle(source);
        std::ofstream(source / "new") << "new";
        // A second item beside the bundle, so that cleaning up means removing the whole staging
        // folder.
        std::ofstream(staging / "update.zip") << "zip";
    }

    // Builds a request whose parent probe keeps giving one answer and whose pause does nothing,
    // with 3 pauses at most, so no test spends time waiting. The relaunch callback holds a pointer
    // to the fixture and must not outlive it.
    Installation installation(ParentState parent = ParentState::ended)
    {
        return {source,
                installed,
                "com.corvane.zintor",
                {[parent] { return parent; }, [] {}, 3},
                [this](const fs::path& application) {
                    relaunched.push_back(application);
                    // Looked up during the call, because a rollback later changes what lies at
                    // this path. Both records are made before the possible throw, so failed
                    // relaunches appear in them too.
                    relaunchedNew.push_back(fs::exists(application / "new"));
                    if (failingRelaunches > 0) {
                        --failingRelaunches;
                        throw fs::filesystem_error("posix_spawn", application,
                                                   std::make_error_code(std::errc::permission_denied));
                    }
                }};
    }

    // A fresh pair of bundles and no recorded calls.
    void reset()
    {
        // The root is recreated at the same path, so the paths derived from it at construction
        // stay valid.
        fs::remove_all(root.path().toStdString());
        fs::create_directories(root.path().toStdString());
        SetUp();
        relaunched.clear();
        relaunchedNew.clear();
        failingRelaunches = 0;
        // Drops the failure rules that the previous case installed.
        files = ScriptedFileSystem();
    }

    void expectOldInPlace(const char* name)
    {
        EXPECT_TRUE(fs::exists(installed / "old")) << name;
        EXPECT_FALSE(fs::exists(installed / "new")) << name;
        EXPECT_TRUE(hiddenSiblings(applications).empty()) << name;
        // Ends the function here when nothing was relaunched, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(relaunched.empty()) << name;
        // Only the last call is compared: a failed relaunch gives two, the first with the new
        // bundle in place and the second with the old one.
        EXPECT_EQ(relaunched.back(), installed) << name;
        EXPECT_FALSE(relaunchedNew.back()) << name << ": the old application is relaunched";
    }
};

TEST_F(HelperInstallTest, SwapsRelaunchesAndCleansUp)
{
    for (const bool crossDevice : {false, true}) {
        reset();
        // On one file system the staged bundle is renamed into place; across two it is first
        // copied to an .incoming- name and renamed from there. Both ways must leave the same
        // result.
        files.crossDevice = crossDevice;
        install(installation(), files);
        EXPECT_TRUE(fs::exists(installed / "new")) << crossDevice;
        EXPECT_EQ(relaunched, std::vector<fs::path>{installed});
        EXPECT_EQ(relaunchedNew, std::vector<bool>{true});
        EXPECT_TRUE(hiddenSiblings(applications).empty()) << "no .previous- or .incoming- is left";
        EXPECT_FALSE(fs::exists(staging));
    }
}

TEST_F(HelperInstallTest, EveryFailureEndsWithTheOldApplicationRelaunched)
{
    struct Case {
        const char* name;
        std::function<void(HelperInstallTest&)> arrange;
        bool stagedStays = true;  // false once it was moved in: the rollback removes it
    };
    // Failing to move the old bundle aside leaves it where it was, while failing to move the new
    // one in requires the backup to be moved back. In the two copying cases the staged bundle is
    // only read and so survives; in the relaunch case it was already renamed into place and goes
    // with the rollback.
    const Case cases[] = {
        {"move aside fails",
         [](HelperInstallTest& t) {
             t.files.failRename = [&t](const fs::path& from, const fs::path&) { return from == t.installed; };
         }},
        {"move in fails",
         [](HelperInstallTest& t) {
             t.files.failRename = [&t](const fs::path& from, const fs::path&) { return from == t.source; };
         }},
        {"relaunch fails", [](HelperInstallTest& t) { t.failingRelaunches = 1; }, false},
        {"copy fails",
         [](HelperInstallTest& t) {
             t.files.crossDevice = true;
             t.files.failCopy = true;
         }},
        {"move in of the copy fails",
         [](HelperInstallTest& t) {
             t.files.crossDevice = true;
             t.files.failRename = [](const fs::path& from, const fs::path&) {
                 // Lets the copy finish and fails only the rename out of it, so a complete copy
                 // has to be removed.
                 return from.filename().string().find(".incoming-") != std::string::npos;
             };
         }},
    };
    for (const Case& c : cases) {
        reset();
        c.arrange(*this);
        install(installation(), files);
        expectOldInPlace(c.name);
        EXPECT_EQ(fs::exists(source / "new"), c.stagedStays) << c.name;
    }
}

TEST_F(HelperInstallTest, AFailedMoveBackKeepsTheBackup)
{
    // The failed relaunch starts the rollback, and the rename rule then blocks the backup's way
    // back. The backup holds the old application at that point, so it has to stay on disk rather
    // than be cleaned up.
    failingRelaunches = 1;
    files.failRename = [](const fs::path& from, const fs::path&) {
        return from.filename().string().find(".previous-") != std::string::npos;
    };
    install(installation(), files);
    const std::vector<std::string> hidden = hiddenSiblings(applications);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_TRUE(hidden[0].starts_with(".Pellix.app.previous-"));
    EXPECT_TRUE(fs::exists(applications / hidden[0] / "old"));
}

TEST_F(HelperInstallTest, NoPairOfOurBundlesSwapsNothingAndStartsOnlyOurOwn)
{
    const fs::path other = applications / "Other.app";
    BundleSpec spec;
    spec.info["CFBundleIdentifier"] = "com.example.other";
    writeBundle(other, spec);
    struct Case {
        const char* name;
        fs::path target;
        bool relaunched;
    };
    // The staged bundle has the expected identifier, so it is started although it cannot be
    // swapped with itself. The other targets have a foreign identifier, a relative path or no
    // bundle at that path, and start nothing.
    const Case cases[] = {
        {"another application's bundle", other, false},   {"relative", "Applications/Pellix.app", false},
        {"the staged bundle itself", source, true},       {"a folder holding the staged bundle", staging, false},
        {"missing", applications / "Missing.app", false},
    };
    // The folders are not rebuilt between cases, because no case may change them.
    for (const Case& c : cases) {
        relaunched.clear();
        Installation request = installation();
        request.installed = c.target;
        install(request, files);
        EXPECT_EQ(relaunched, c.relaunched ? std::vector<fs::path>{c.target} : std::vector<fs::path>{}) << c.name;
        EXPECT_TRUE(fs::exists(source / "new")) << c.name;
        EXPECT_TRUE(fs::exists(other / "Info.json")) << c.name;
    }
}

TEST_F(HelperInstallTest, AParentThatStaysTouchesNothing)
{
    // A running parent uses up the three pauses, an unknown one ends the wait at the first probe.
    // In both cases the old application is not relaunched either, as its process may still be
    // there.
    for (const ParentState parent : {ParentState::running, ParentState::unknown}) {
        install(installation(parent), files);
        EXPECT_TRUE(relaunched.empty());
        EXPECT_TRUE(fs::exists(installed / "old"));
        EXPECT_TRUE(fs::exists(source / "new"));
    }
}

// Splits at the first space, so "fds 0 1 2" gives the key fds with the value "0 1 2". A line
// without a space becomes a key with an empty value.
std::map<std::string, std::string> readReport(const fs::path& path)
{
    std::map<std::string, std::string> report;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto space = line.find(' ');
        report[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return report;
}

// Runs the whole hand-over with real processes: prepare stages a sealed release, a forked child
// plays the running application and launches the helper, and the helper swaps and relaunches once
// that child has ended. The fixture program is the executable in both bundles, so it acts as the
// helper and as the relaunched application whose report is read at the end.
TEST(OrvelUpdateHelperProcess, ReplacesOnceTheParentEndsAndRelaunchesClean)
{
    const ScopedCacheHome cache;
    const TestKeys keys;
    const OrvelUpdateConfiguration configuration = keys.configuration();
    BundleSpec spec;
    {
        std::ifstream program(UPDATE_PROCESS_FIXTURE, std::ios::binary);
        spec.executable.assign(std::istreambuf_iterator<char>(program), std::istreambuf_iterator<char>());
    }
    ReleaseArchive release;
    makeRelease(release, keys, spec);
    const fs::path staged = OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);

    const QTemporaryDir applications;
    const fs::path installed = fs::path(applications.path().toStdString()) / "Pellix.app";
    writeBundle(installed, spec);
    std::ofstream(installed / "old") << "old";
    const fs::path report = fs::path(applications.path().toStdString()) / "report";
    // Set before the fork, so the variable can pass from the child through the helper to the
    // relaunched program.
    setenv("PELLIX_TEST_RELAUNCH_REPORT", report.c_str(), 1);
    const int inherited = open("/dev/null", O_RDONLY);  // without close-on-exec, like a lock
    // A number above 2 cannot be confused with a standard stream in the reported list.
    ASSERT_GT(inherited, 2);

    // The parent: starts the helper, lives on for half a second, ends.
    const pid_t parent = fork();
    if (parent == 0) {
        try {
            OrvelUpdateInstaller::launchHelper(staged, installed, configuration);
        } catch (...) {
            // An exception must not travel up into the forked copy of the test runner; status 2
            // tells the waiting process that the launch failed.
            _exit(2);
        }
        usleep(500'000);
        _exit(0);
    }
    ASSERT_GT(parent, 0);
    int status = -1;
    // WNOHANG makes waitpid return 0 while the child runs, which leaves room to look at the
    // installed bundle about every 20 ms.
    while (waitpid(parent, &status, WNOHANG) == 0) {
        EXPECT_TRUE(fs::exists(installed / "old")) << "nothing moves while the parent runs";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The forked processes have their own copies, so closing this one does not weaken the
    // descriptor check below.
    close(inherited);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the helper could not be launched";

    ASSERT_TRUE(waitUntil([&] { return fs::exists(report); }, std::chrono::seconds(10)))
        << "the swap and relaunch follow the parent's end";
    unsetenv("PELLIX_TEST_RELAUNCH_REPORT");
    EXPECT_FALSE(fs::exists(installed / "old"));
    EXPECT_TRUE(fs::exists(installed / "_Seal/ticket"));
    // The helper tidies up after the relaunch, so the relaunched program may report first.
    EXPECT_TRUE(waitUntil(
        [&] { return hiddenSiblings(applications.path().toStdString()).empty() && !fs::exists(staged.parent_path()); },
        std::chrono::seconds(10)))
        << "the backup and the staging folder are removed; left: backup "
        << !hiddenSiblings(applications.path().toStdString()).empty() << ", staging "
        << fs::exists(staged.parent_path());
    const std::map<std::string, std::string> relaunch = readReport(report);
    // The descriptor opened before the fork would add a fourth number if it were passed on. at()
    // throws for an absent key, so an incomplete report fails the test.
    EXPECT_EQ(relaunch.at("fds"), "0 1 2");
    EXPECT_EQ(relaunch.at("arguments"), "0") << "a plain launch, no login mark";
    EXPECT_EQ(relaunch.at("exe"), (installed / "bin/Pellix").string());
    EXPECT_EQ(relaunch.at("cwd"), "/");
}

}  // namespace
