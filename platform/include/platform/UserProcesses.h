#pragma once

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct UserProcess {
    pid_t pid = 0;
    QString executable;
    // Clock ticks after boot; tells a process from a later one that got the same pid.
    unsigned long long startTime = 0;
    // What the watch's filter said of it.
    QString name;
};

// At most this many entries of /proc are looked at in one listing.
inline constexpr std::size_t maximumListedProcesses = 32768;

// The running processes of this user, other than this one, that a filter keeps; each process
// is examined when it is new and once more a refresh later (a launcher runs the real program
// a moment after it started), never again. Whether any process is new is told by the pid the
// system handed out last, so a refresh when nothing started reads one small file, and one
// after a few starts looks only at their pids. Main thread only.
class UserProcessWatch {
public:
    // First asked with the executable path alone, so that an uninteresting process costs one
    // link read; when that passes, with the pid too. The name under which the process is
    // kept, none to pass it over.
    struct Filter {
        std::function<bool(const QString& executable)> mayKeep;
        std::function<std::optional<QString>(const UserProcess& process)> keep;
    };

    explicit UserProcessWatch(Filter filter, std::size_t limit = maximumListedProcesses);

    // The kept processes running now, oldest first (ties by pid).
    const std::vector<UserProcess>& refresh();

private:
    // Keeps the process when the filter does; one it passes over goes into firstLooks, when
    // given, for a second look.
    void examine(pid_t pid, std::vector<pid_t>* firstLooks);
    std::vector<pid_t> listedPids(const std::function<bool(pid_t)>& wanted) const;

    Filter filter_;
    std::size_t limit_;
    pid_t self_;
    // Zero when the last-pid counter cannot be trusted: every refresh then lists everything.
    pid_t pidMaximum_ = 0;
    std::optional<pid_t> lastPid_;
    std::vector<pid_t> secondLooks_;
    std::vector<UserProcess> kept_;
};

// The running processes of this user other than this one whose executable path the filter
// accepts, oldest first (ties by pid): one full examination.
std::vector<UserProcess> userProcessesInStartOrder(const std::function<bool(const QString& executable)>& accept,
                                                   std::size_t limit = maximumListedProcesses);

}  // namespace platform
