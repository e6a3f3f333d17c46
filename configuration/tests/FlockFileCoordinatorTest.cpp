/*
 * Checks that a lock file kept apart from the guarded file lets readers share and writers wait
 * only so long, and that a lock nobody can get surfaces as an error of the repository. Each test
 * asks the coordinator where the lock file lies, takes that lock from outside through PeerLock,
 * then goes through the coordinator or a repository built on it. The limit of 50 ms keeps the
 * refused cases short.
 */
#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/SecureConfigurationError.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MacConfiguration;
using namespace MacConfiguration::testing;
using namespace std::chrono_literals;

namespace {

// Another process's hold on the lock: flock locks belong to the open file description, so a
// second open in this process contends exactly as a peer would.
class PeerLock {
public:
    PeerLock(const std::filesystem::path& lockFile, int operation)
        : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // LOCK_NB makes a lock that is already taken fail here at once instead of hanging the
        // test. A failed open is caught too, because flock on -1 returns an error.
        EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
    }
    // The descriptor is never duplicated, so closing it releases the lock: the peer holds it
    // exactly as long as this object lives.
    ~PeerLock() { ::close(fd_); }

private:
    int fd_;
};

mode_t modeOf(const std::filesystem::path& path)
{
    // Zeroed first, so a path that cannot be examined yields mode 0 and fails the comparison with
    // 0700 or 0600.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

}  // namespace

TEST(FlockFileCoordinator, OneLockFilePerStandardisedPath)
{
    const FlockFileCoordinator coordinator("/run/user/1000/pellix/locks");
    const auto lock = coordinator.lockFileFor("/home/u/Cloud/Pellix/config.json");

    EXPECT_EQ(lock.parent_path(), "/run/user/1000/pellix/locks");
    EXPECT_EQ(lock.filename().string().size(), 64 + std::string(".lock").size());
    // Two spellings of one file must share a lock, or two programs using them would not exclude
    // each other.
    EXPECT_EQ(coordinator.lockFileFor("/home/u/Cloud/x/../Pellix/config.json"), lock);
    EXPECT_NE(coordinator.lockFileFor("/home/u/Cloud/Pellix/other.json"), lock);
}

TEST(FlockFileCoordinator, ReadersShareAndWritersWaitBoundedly)
{
    TemporaryFolder folder;
    const auto locks = folder / "runtime" / "pellix" / "locks";
    FlockFileCoordinator coordinator(locks, 50ms);
    const auto file = folder / "config.json";

    struct Case {
        const char* held;
        int peerOperation;  // 0: nobody holds the lock
        bool readerRuns;
        bool writerRuns;
    };
    const Case cases[] = {
        {"nothing", 0, true, true},
        {"shared", LOCK_SH, true, false},
        {"exclusive", LOCK_EX, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        std::optional<PeerLock> peer;
        if (c.peerOperation != 0) {
            // Opening the lock file creates the file but not its folders. The case without a peer
            // comes first, so the folders are already there by now and the modes checked after the
            // loop are those the coordinator gave them.
            std::filesystem::create_directories(locks);
            peer.emplace(coordinator.lockFileFor(file), c.peerOperation);
        }
        bool readerRan = false;
        bool writerRan = false;
        // A lock that stays taken shows only in the callback not having run; the call itself
        // returns normally. With a shared peer, for example, readerRan becomes true and writerRan
        // stays false.
        coordinator.coordinateReading(file, [&](const std::filesystem::path& path) {
            readerRan = true;
            EXPECT_EQ(path, file);
        });
        coordinator.coordinateWriting(file, [&](const std::filesystem::path&) { writerRan = true; });
        EXPECT_EQ(readerRan, c.readerRuns);
        EXPECT_EQ(writerRan, c.writerRuns);
    }
    EXPECT_EQ(modeOf(locks), 0700u);
    EXPECT_EQ(modeOf(locks.parent_path()), 0700u);
    EXPECT_EQ(modeOf(coordinator.lockFileFor(file)), 0600u);
}

TEST(FlockFileCoordinator, APeerHoldingTheLockMakesTheRepositoryUnavailable)
{
    TemporaryFolder folder;
    auto coordinator = std::make_shared<FlockFileCoordinator>(folder / "locks", 50ms);
    const auto file = folder / "Pellix" / "config.json";
    SecureConfigurationRepository repo(file, FilePlatform{coordinator, std::make_shared<SyncConflictProbe>()});
    repo.write(bytes("one"));

    // Taken only after the first write, which needs the lock itself to put "one" in place.
    PeerLock peer(coordinator->lockFileFor(file), LOCK_EX);
    try {
        repo.write(bytes("two"));
        FAIL() << "wrote while a peer held the lock";
    } catch (const SecureConfigurationError& error) {
        EXPECT_EQ(error.kind(), SecureConfigurationError::Kind::unavailable);
    }
    EXPECT_EQ(readFile(file), "one");
    EXPECT_EQ(repo.revision(), 1);
}
