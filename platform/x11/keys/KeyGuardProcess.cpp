#include "KeyGuardProcess.h"

#include "processes/ProcessExitFd.h"

#include <platform/KeySource.h>
#include <platform/LogCategories.h>
#include <platform/ProcessStat.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

extern char** environ;

namespace platform::x11 {
namespace {

constexpr const char* guardName = "pellix-key-guard";

using keyguard::GuardMessage;
using keyguard::MessageType;

// How long the guard may take to connect, grab and answer; and to let go and end.
constexpr int readyTimeoutMs = 3000;
constexpr int endTimeoutMs = 1000;
// A killed process ends at once unless the kernel holds it (a frozen cgroup of the first
// kind): the keyboard thread waits that long at most, then leaves it unreaped.
constexpr int killedTimeoutMs = 100;

// Any descriptor number will do but the one the guard expects, which dup2 would keep
// close-on-exec.
int awayFromGuardSocketFd(int fd)
{
    if (fd > keyguard::guardSocketFd)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, keyguard::guardSocketFd + 1);
    close(fd);
    return moved;
}

pid_t spawnGuard(const std::string& path, int guardEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, guardEnd, keyguard::guardSocketFd);
    // The guard starts with the default disposition of every signal and none blocked,
    // whatever the thread that starts it has set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    char* const argv[] = {const_cast<char*>(guardName), nullptr};
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

std::unique_ptr<KeyGuardProcess> KeyGuardProcess::start(const std::string& path, const GuardMessage& grab)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    const int guardEnd = awayFromGuardSocketFd(ends[1]);
    const pid_t pid = guardEnd >= 0 ? spawnGuard(path, guardEnd) : 0;
    if (guardEnd >= 0)
        close(guardEnd);
    if (pid <= 0) {
        close(ends[0]);
        qCWarning(logKeys, "The key guard %s could not be started.", path.c_str());
        return nullptr;
    }
    std::unique_ptr<KeyGuardProcess> guard(new KeyGuardProcess(pid, ends[0]));
    guard->send(grab);
    GuardMessage ready;
    if (!waitReadable(guard->socket_, readyTimeoutMs) || guard->receive(ready) != Received::message ||
        ready.type != MessageType::ready) {
        qCWarning(logKeys, "The key guard (pid %d) did not report ready.", int(pid));
        return nullptr;
    }
    if (!ready.ok) {
        qCWarning(logKeys, "The X server refused the grab of Super+Tab: another program holds it.");
        return nullptr;
    }
    guard->resource_ = ready.resource;
    return guard;
}

KeyGuardProcess::~KeyGuardProcess()
{
    end();
    close(socket_);
}

void KeyGuardProcess::end()
{
    reap(false);
}

void KeyGuardProcess::kill()
{
    reap(true);
}

void KeyGuardProcess::reap(bool killAtOnce)
{
    if (std::exchange(ended_, true))
        return;
    const std::optional<ProcessExitFd> exit = ProcessExitFd::open(pid_);
    if (killAtOnce)
        ::kill(pid_, SIGKILL);
    shutdown(socket_, SHUT_RDWR);
    if (!exit) {
        ::kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        return;
    }
    if (!waitReadable(exit->fd(), killAtOnce ? killedTimeoutMs : endTimeoutMs)) {
        if (killAtOnce)
            return;
        ::kill(pid_, SIGKILL);
        if (!waitReadable(exit->fd(), killedTimeoutMs))
            return;
    }
    // A traced guard is collected by its tracer first; the keyboard thread does not wait
    // for that.
    while (waitpid(pid_, nullptr, WNOHANG) < 0 && errno == EINTR) {}
}

bool KeyGuardProcess::stopReported() const
{
    siginfo_t info{};
    // Without WEXITED an ended guard is left for reap() to collect.
    return !ended_ && waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid_;
}

bool KeyGuardProcess::isStopped() const
{
    const std::optional<ProcessStat> stat = readProcessStat(pid_);
    return stat && stat->stopped;
}

void KeyGuardProcess::send(const GuardMessage& message) const
{
    [[maybe_unused]] const ssize_t sent = ::send(socket_, &message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

KeyGuardProcess::Received KeyGuardProcess::receive(GuardMessage& message) const
{
    while (true) {
        const ssize_t size = recv(socket_, &message, sizeof message, MSG_DONTWAIT);
        if (size == static_cast<ssize_t>(sizeof message))
            return Received::message;
        if (size == 0)
            return Received::ended;
        if (size > 0)
            continue;  // not a message of ours
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Received::nothing : Received::ended;
    }
}

}  // namespace platform::x11

namespace platform {

std::string keyGuardBesideExecutable()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (executable.parent_path() / x11::guardName).string();
}

}  // namespace platform
