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

    explicit FlockFileCoordinator(std::filesystem::path lockFolder,
                                  std::chrono::milliseconds wait = defaultWait);

    // The lock folder for this user: $XDG_RUNTIME_DIR/pellix/locks, else
    // $XDG_CACHE_HOME/pellix/locks, else ~/.cache/pellix/locks. Relative or empty values are
    // ignored, as the base directory rules ask. Empty when no candidate is known.
    static std::filesystem::path lockFolderFor(const char* runtimeDirectory, const char* cacheHome,
                                               const char* home);
    // lockFolderFor() applied to this process's environment.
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
