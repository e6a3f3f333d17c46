/*
 * Wraps a pidfd so that the end of a process can be polled for; one object owns the descriptor and
 * a move leaves -1 behind.
 */
#include "ProcessExitFd.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace platform {

std::optional<ProcessExitFd> ProcessExitFd::open(pid_t pid)
{
#ifdef SYS_pidfd_open
    if (pid <= 0)
        return std::nullopt;
    // Descriptors from pidfd_open are always close-on-exec.
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0)
        return std::nullopt;
    return ProcessExitFd(static_cast<int>(fd));
#else
    (void)pid;
    return std::nullopt;
#endif
}

ProcessExitFd::ProcessExitFd(ProcessExitFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProcessExitFd& ProcessExitFd::operator=(ProcessExitFd&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ProcessExitFd::~ProcessExitFd()
{
    if (fd_ >= 0)
        close(fd_);
}

bool ProcessExitFd::hasExited() const
{
    // The zero timeout makes poll return at once. It ignores a negative descriptor, so a
    // moved-from object answers false, as does a failed poll.
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace platform
