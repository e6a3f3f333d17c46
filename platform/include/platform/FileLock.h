#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace platform {

// An advisory flock(2) lock on a lock file, held for as long as the object lives. It binds
// only the processes that take it; the lock goes with a process that dies.
class FileLock {
public:
    enum class Mode { shared, exclusive };

    // Opens (or creates, owner-only) the lock file and takes the lock, waiting at most `wait`
    // for a peer that holds it: a blocking flock would freeze the caller's thread for as long
    // as a stuck peer keeps it. Empty when the wait ran out; throws the system's error.
    static std::optional<FileLock> acquire(const std::filesystem::path& lockFile, Mode mode,
                                           std::chrono::milliseconds wait);

private:
    explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};

}  // namespace platform
