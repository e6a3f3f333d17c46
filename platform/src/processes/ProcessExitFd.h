#pragma once

#include <sys/types.h>

#include <optional>

namespace platform {

// A pidfd: a descriptor that becomes readable when its process ends, and that keeps
// naming that process even once its pid is reused. Move-only.
class ProcessExitFd {
public:
    // None where the kernel has no pidfd_open, and for a process that is already gone.
    static std::optional<ProcessExitFd> open(pid_t pid);

    ProcessExitFd(ProcessExitFd&& other) noexcept;
    ProcessExitFd& operator=(ProcessExitFd&& other) noexcept;
    ProcessExitFd(const ProcessExitFd&) = delete;
    ProcessExitFd& operator=(const ProcessExitFd&) = delete;
    ~ProcessExitFd();

    int fd() const { return fd_; }
    // Asks without waiting.
    bool hasExited() const;

private:
    explicit ProcessExitFd(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace platform
