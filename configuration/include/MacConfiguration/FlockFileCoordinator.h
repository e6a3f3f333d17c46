#pragma once

#include <MacConfiguration/FileCoordinator.h>

#include <chrono>
#include <filesystem>

namespace MacConfiguration {

// Coordination through flock(2) on a lock file named after the SHA-256 of the file's
// standardised path. The lock file lives outside the synced folder, so the sync client
// never sees or uploads it. It binds our own processes only: other programs that touch
// the file do not take the lock.
class FlockFileCoordinator final : public FileCoordinator {
public:
    // How long a caller waits for a peer that holds the lock before giving up.
    static constexpr std::chrono::milliseconds defaultWait{3000};

    explicit FlockFileCoordinator(std::filesystem::path lockFolder, std::chrono::milliseconds wait = defaultWait);

    // The lock folder for this user: "pellix/locks" in the user's runtime folder, the one
    // every process of the user finds whatever its environment, so that all of them take the
    // same locks. Empty when the user has no private runtime folder.
    static std::filesystem::path userLockFolder();

    // The lock file that stands for the given file.
    std::filesystem::path lockFileFor(const std::filesystem::path& file) const;

    void coordinateReading(const std::filesystem::path& file, const Accessor& accessor) override;
    void coordinateWriting(const std::filesystem::path& file, const Accessor& accessor) override;

private:
    void coordinate(const std::filesystem::path& file, bool exclusive, const Accessor& accessor);

    std::filesystem::path lockFolder_;
    std::chrono::milliseconds wait_;
};

}  // namespace MacConfiguration
