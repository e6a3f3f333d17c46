#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include "CrashVersions.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <random>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace MacConfiguration;
using namespace MacConfiguration::testing;

namespace {

// The writer process, killed with SIGKILL (and reaped) when it goes out of scope.
class Writer {
public:
    Writer(const std::filesystem::path& file, const std::filesystem::path& locks, long firstVersion)
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        output_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string first = std::to_string(firstVersion);
        const char* argv[] = {CRASH_WRITER, file.c_str(), locks.c_str(), first.c_str(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, CRASH_WRITER, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~Writer()
    {
        kill();
        ::close(output_);
    }

    // Waits, at most ten seconds, until the writer has finished `count` writes.
    bool waitForWrites(int count)
    {
        for (int seen = 0; seen < count;) {
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, 10000) != 1) {
                return false;
            }
            char buffer[64];
            const ssize_t n = ::read(output_, buffer, std::min<std::size_t>(sizeof buffer, count - seen));
            if (n <= 0) {
                return false;
            }
            seen += static_cast<int>(n);
        }
        return true;
    }

    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace

TEST(CrashSafety, AKilledWriterLeavesOneWholeVersionAndNoTemporaryAfterTheNextWrite)
{
    TemporaryFolder folder;
    const auto file = folder / "Pellix" / "config.json";
    const auto locks = folder / "locks";
    const FilePlatform platform{std::make_shared<FlockFileCoordinator>(locks), std::make_shared<SyncConflictProbe>()};
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> writesBeforeKill(1, 4);

    long lastVersion = -1;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const long firstVersion = round * 1000L;
        {
            Writer writer(file, locks, firstVersion);
            // Killed right after a random number of writes, while it is somewhere inside the next.
            ASSERT_TRUE(writer.waitForWrites(writesBeforeKill(random)));
        }
        // The killed writer's lock is gone with it, so this read is not refused.
        const Data data = SecureConfigurationRepository::readData(file, platform);
        const auto version = parseCrashVersion(std::string(data.begin(), data.end()));
        ASSERT_TRUE(version.has_value()) << "torn file of " << data.size() << " bytes";
        EXPECT_GE(*version, firstVersion);
        EXPECT_GT(*version, lastVersion);
        lastVersion = *version;
    }

    // Whatever the last kill left beside the file, the next write clears it; the sync client
    // must never upload a temporary file.
    SecureConfigurationRepository repository(file, platform);
    repository.read();
    repository.write(bytes(crashVersion(lastVersion + 1)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"config.json"});
}
