/*
 * Runs the monitor on real folders and counts how often its handler is called for each kind of
 * change. Tests prepare files, start a monitor, make a change, wait for the report and then stop,
 * which delivers whatever is still queued, so the final count can be compared exactly. Reports
 * gathers the calls from the monitor's thread, while /proc/self shows the watches and threads that
 * exist. Those figures cover the whole process, so a monitor left running elsewhere would upset
 * them.
 */
#include <MacConfiguration/SecureConfigurationFileMonitor.h>
#include <MacConfiguration/SecureConfigurationRepository.h>

#include "FakeFilePlatform.h"
#include "TemporaryFolder.h"
#include "UnprivilegedUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace MacConfiguration;
using namespace MacConfiguration::testing;
using namespace std::chrono_literals;

namespace {

// What the kernel says about this process: its inotify watches and its threads.
std::vector<std::string> inotifyWatches()
{
    std::vector<std::string> watches;
    // Every open descriptor has a file here, and that of an inotify descriptor holds one "inotify
    // wd:" line per watch. The result therefore covers all inotify instances of the process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("inotify wd:", 0) == 0) {
                watches.push_back(line);
            }
        }
    }
    return watches;
}

int inotifyWatchCount()
{
    return static_cast<int>(inotifyWatches().size());
}

bool watchesInode(const std::filesystem::path& path)
{
    struct stat status {};
    // A path that does not exist yet is simply not watched, which lets eventually() poll for a
    // folder still to be made.
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    char inode[32];
    // The kernel prints the inode in hexadecimal, hence %lx. The spaces on both sides prevent
    // partial matches: inode 0x1a gives " ino:1a ", which is not found in " ino:1ab ".
    std::snprintf(inode, sizeof inode, " ino:%lx ", static_cast<unsigned long>(status.st_ino));
    const auto watches = inotifyWatches();
    return std::any_of(watches.begin(), watches.end(),
                       [&](const std::string& watch) { return watch.find(inode) != std::string::npos; });
}

int monitorThreadCount()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        // Linux keeps at most 15 characters of a thread name, and the text compared here is
        // exactly that long.
        count += name == "md.corvane.mac-";
    }
    return count;
}

// Polls for states that send no signal to the test, such as a watch moving to another folder. The
// condition is tried before the clock, so one that already holds returns at once; otherwise it
// gives up after 10 seconds.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Counts reports and remembers on which threads they came.
class Reports {
public:
    // The returned function keeps a pointer to this object, so the Reports must outlive every
    // monitor that was given it.
    std::function<void()> handler()
    {
        return [this] {
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            std::unique_lock lock(mutex_);
            // Counted and announced before the wait below, so waitFor() sees a report whose
            // handler is still held. Waiting gives up the mutex, which lets count() and hold() in
            // meanwhile.
            ++count_;
            threadNames_.insert(name);
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
        };
    }
    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex_);
        // Extra reports satisfy this as well; tests that need an exact number compare count()
        // after stopping the monitor.
        return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }
    std::set<std::string> threadNames() const
    {
        std::lock_guard lock(mutex_);
        return threadNames_;
    }
    // While held, the handler does not return, so the monitor reads nothing more.
    void hold(bool held)
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        // One condition variable serves both the held handler and waitFor(), so all waiters are
        // woken and each checks its own condition.
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    bool held_ = false;
    std::set<std::string> threadNames_;
};

class MonitorTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    FakeFilePlatform fakes;
    // Built from folder, which must therefore be declared, and so constructed, before it.
    std::filesystem::path file = folder / "Pellix" / "config.json";
    Reports reports;

    void SetUp() override { std::filesystem::create_directories(file.parent_path()); }
};

}  // namespace

TEST_F(MonitorTest, StartsAndStopsOnce)
{
    SecureConfigurationFileMonitor monitor(file, reports.handler());
    // The watched item is the folder, not the file, so the file may be missing or replaced while
    // the monitor runs.
    EXPECT_EQ(monitor.presentedItemURL(), file.parent_path());
    monitor.stop();  // never started
    EXPECT_FALSE(monitor.isMonitoring());

    monitor.start();
    // A second start must add nothing: one watch and one thread are expected, not two of each.
    monitor.start();
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(inotifyWatchCount(), 1);
    EXPECT_EQ(monitorThreadCount(), 1);

    monitor.stop();
    monitor.stop();
    EXPECT_FALSE(monitor.isMonitoring());
    // Read without waiting, so stop() must have removed the watch and ended the thread by the time
    // it returns.
    EXPECT_EQ(inotifyWatchCount(), 0);
    EXPECT_EQ(monitorThreadCount(), 0);
}

TEST_F(MonitorTest, AFolderMissingAtTheStartIsWaitedFor)
{
    // Two steps of the path are missing: the watch moves down as each appears.
    const auto missing = folder / "Drive" / "Pellix" / "config.json";
    SecureConfigurationFileMonitor monitor(missing, reports.handler());
    monitor.start();
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(monitorThreadCount(), 1);

    std::filesystem::create_directories(missing.parent_path());
    // The write has to come after the watch has reached the new folder, so that the report stems
    // from the write itself.
    ASSERT_TRUE(eventually([&] { return watchesInode(missing.parent_path()); }));
    EXPECT_EQ(reports.count(), 0) << "an empty folder is no change of the file";
    writeFile(missing, "x");
    ASSERT_TRUE(reports.waitFor(1));
    monitor.stop();
    // Creating, filling and closing the file raises several kernel events, yet they must add up to
    // one report.
    EXPECT_EQ(reports.count(), 1);
}

TEST_F(MonitorTest, AFolderThatCannotBeWatchedFailsTheStartAndStaysIdle)
{
    // Permission bits do not hold back root, for whom the start would succeed.
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    const auto sealed = folder / "Sealed";
    std::filesystem::create_directories(sealed);
    std::filesystem::permissions(sealed, std::filesystem::perms::none);
    SecureConfigurationFileMonitor monitor(sealed / "config.json", reports.handler());
    try {
        monitor.start();
        FAIL() << "started on a folder it may not read";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::permission_denied);
    }
    EXPECT_FALSE(monitor.isMonitoring());
    // A start that throws must clean up after itself, leaving neither a watch nor a thread.
    EXPECT_EQ(inotifyWatchCount(), 0);
    EXPECT_EQ(monitorThreadCount(), 0);

    std::filesystem::permissions(sealed, std::filesystem::perms::owner_all);
    // The same object can be started again once the folder is readable; the failed attempt has not
    // used it up.
    monitor.start();
    EXPECT_TRUE(monitor.isMonitoring());
}

TEST_F(MonitorTest, ReportsEveryChangeOfTheFileAndItsConflictCopiesAndNothingElse)
{
    const auto other = file.parent_path() / "other.json";
    const auto aside = folder / "aside.json";
    // Lives outside the case so that the file stays open past the change; -1 means nothing is
    // open.
    int keptOpen = -1;
    const auto conflictCopy = file.parent_path() / "config (conflicted copy 2024-01-01 120000).json";
    // before prepares the files ahead of the start, so its events do not count; change_ runs while
    // the monitor is live, and reports is the number of handler calls it may cause.
    struct Case {
        const char* change;
        std::function<void()> before;
        std::function<void()> change_;
        int reports;
    };
    const Case cases[] = {
        {"another file written", {}, [&] { writeFile(other, "x"); }, 0},
        {"another file written by its repository",
         {},
         [&] { SecureConfigurationRepository(other, fakes.platform()).replace(bytes("x"), std::nullopt); },
         0},
        {"file created by the repository",
         {},
         [&] { SecureConfigurationRepository(file, fakes.platform()).write(bytes("x")); },
         1},
        {"file replaced by the repository", [&] { writeFile(file, "old"); },
         [&] { SecureConfigurationRepository(file, fakes.platform()).replace(bytes("new"), std::nullopt); }, 1},
        {"file rewritten in place", [&] { writeFile(file, "old"); }, [&] { writeFile(file, "new"); }, 1},
        {"file's mode changed", [&] { writeFile(file, "old"); }, [&] { ::chmod(file.c_str(), 0600); }, 1},
        {"file written in place, many times, never closed", [&] { writeFile(file, "old"); },
         [&] {
             // Staying open means no close event arrives, so a monitor relying on that event alone
             // would stay silent. The truncation and the 2000 single-byte writes must still give
             // one report, not thousands.
             keptOpen = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             for (int i = 0; i < 2000; ++i) {
                 ASSERT_EQ(::write(keptOpen, "x", 1), 1);
             }
         },
         1},
        {"file linked in", [&] { writeFile(aside, "new"); }, [&] { std::filesystem::create_hard_link(aside, file); },
         1},
        {"file deleted", [&] { writeFile(file, "old"); }, [&] { std::filesystem::remove(file); }, 1},
        {"file moved out", [&] { writeFile(file, "old"); }, [&] { std::filesystem::rename(file, aside); }, 1},
        {"file moved in", [&] { writeFile(aside, "new"); }, [&] { std::filesystem::rename(aside, file); }, 1},
        {"another file moved onto it",
         [&] {
             writeFile(file, "old");
             writeFile(other, "new");
         },
         [&] { std::filesystem::rename(other, file); }, 1},
        // A conflict copy decides whether the file can be read: its coming and going count.
        {"conflict copy appears", {}, [&] { writeFile(conflictCopy, "x"); }, 1},
        {"conflict copy resolved", [&] { writeFile(conflictCopy, "x"); },
         [&] { std::filesystem::remove(conflictCopy); }, 1},
        {"conflict copy of another file",
         {},
         [&] { writeFile(file.parent_path() / "other.sync-conflict-20240101-120000-ABCDEFG.json", "x"); },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Every case begins with an empty folder. The file put aside lies outside it and needs its
        // own removal.
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::remove(aside);
        std::filesystem::create_directories(file.parent_path());
        if (c.before) {
            c.before();
        }
        // The counter runs on through all cases, so each one compares only the difference.
        const int before = reports.count();
        // A path with "." and ".." steps names the same file.
        SecureConfigurationFileMonitor monitor(file.parent_path() / "." / ".." / "Pellix" / "config.json",
                                               reports.handler());
        monitor.start();
        c.change_();
        // A live monitor reports a change by itself, without waiting for more.
        if (c.reports > 0) {
            EXPECT_TRUE(reports.waitFor(before + c.reports));
        }
        monitor.stop();  // reports everything already queued
        // A case expecting 0 has nothing to wait for; since stop() has drained the queue, the
        // count is final without any sleep.
        EXPECT_EQ(reports.count() - before, c.reports);
        // Closed only after the monitor has stopped, so the close event is not counted. The reset
        // to -1 keeps later cases from closing the same number again.
        if (keptOpen >= 0) {
            ::close(std::exchange(keptOpen, -1));
        }
    }
    // A set with a single name proves that every call, including those delivered during stop(),
    // came from a thread of that name and none from the test's own.
    EXPECT_EQ(reports.threadNames(), std::set<std::string>{"md.corvane.mac-"});
}

TEST_F(MonitorTest, DestroyedMonitorReportsNothingMore)
{
    auto monitor = std::make_unique<SecureConfigurationFileMonitor>(file, reports.handler());
    monitor->start();
    // Destruction without a prior stop() must release the watch and the thread just the same.
    monitor.reset();
    EXPECT_EQ(inotifyWatchCount(), 0);
    EXPECT_EQ(monitorThreadCount(), 0);

    writeFile(file, "x");
    EXPECT_EQ(reports.count(), 0);
}

TEST_F(MonitorTest, FollowsTheFolderAwayAndBack)
{
    writeFile(file, "x");
    SecureConfigurationFileMonitor monitor(file, reports.handler());
    monitor.start();

    const auto aside = folder / "Aside";
    std::filesystem::rename(file.parent_path(), aside);
    // Waiting after each step keeps two steps from merging into one report, which would spoil the
    // total.
    ASSERT_TRUE(reports.waitFor(1));
    writeFile(aside / "config.json", "written where nobody looks");

    // Back again with the file in it: the file counts as changed.
    std::filesystem::rename(aside, file.parent_path());
    ASSERT_TRUE(reports.waitFor(2));

    // Deleted with the whole chain above it, then made again from scratch.
    std::filesystem::remove(file);
    ASSERT_TRUE(reports.waitFor(3));
    std::filesystem::remove_all(folder / "Pellix");
    // Removing the folder gives a report of its own, although the file in it was already gone.
    ASSERT_TRUE(reports.waitFor(4));
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(eventually([&] { return watchesInode(file.parent_path()); }));
    writeFile(file, "y");
    monitor.stop();
    // Moved away, moved back, file deleted, folder deleted, file written anew: 1 + 1 + 1 + 1 + 1.
    // The write inside "Aside" adds none.
    EXPECT_EQ(reports.count(), 5);
}

TEST_F(MonitorTest, AnOverflowedQueueIsReportedOnce)
{
    const auto others = std::array{file.parent_path() / "a", file.parent_path() / "b"};
    // Made before the start, so their creation never enters the queue.
    for (const auto& other : others) {
        writeFile(other, "");
    }
    SecureConfigurationFileMonitor monitor(file, reports.handler());
    monitor.start();

    // Must be set before the write: the first report then blocks in its handler, the monitor stops
    // reading, and the 20000 mode changes pile up beyond the kernel's default queue limit of 16384
    // events.
    reports.hold(true);
    writeFile(file, "x");
    ASSERT_TRUE(reports.waitFor(1));
    // Alternate names, because the kernel merges repeats of the same event.
    for (int i = 0; i < 20000; ++i) {
        ::chmod(others[i % 2].c_str(), i % 4 < 2 ? 0600 : 0644);
    }
    // Has to come before stop(), which would otherwise wait for a handler that never returns.
    reports.hold(false);
    monitor.stop();
    // One report for the write and one for the overflow, after which a change of the file can no
    // longer be ruled out. The mode changes of the two other files count for nothing by
    // themselves.
    EXPECT_EQ(reports.count(), 2);
}
