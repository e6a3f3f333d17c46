/*
 * Takes an advisory flock() on a lock file, shared or exclusive, retrying without blocking until
 * the given wait runs out. The lock belongs to the open descriptor, which the returned FileLock
 * takes over; a timeout gives nullopt, other failures throw.
 */
#include "platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockFile, Mode mode,
                                          std::chrono::milliseconds wait)
{
    FileDescriptor fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        throwErrno("open", lockFile);
    }
    const int operation = mode == Mode::exclusive ? LOCK_EX : LOCK_SH;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd.get(), operation | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throwErrno("flock", lockFile);
        }
        const auto now = std::chrono::steady_clock::now();
        // Checked after an attempt, so a wait of zero still tries once.
        if (now >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return FileLock(std::move(fd));
}

}  // namespace platform
