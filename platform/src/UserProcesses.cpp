/*
 * Lists this user's other running processes whose executable the caller accepts, oldest first. One
 * pass over /proc drops entries that do not fit, then the rest are sorted by start time. A process
 * can end at any moment during the pass, so a failed lookup skips that entry instead of failing
 * the call.
 */
#include <platform/UserProcesses.h>

#include <platform/ProcessInfo.h>
#include <platform/ProcessStat.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <tuple>

namespace platform {
namespace {

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

// The whole name must be a positive number: "123" passes, while "self", "12a" and "0" do not.
std::optional<pid_t> pidOfEntry(std::string_view name)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

}  // namespace

std::vector<UserProcess> userProcessesInStartOrder(const std::function<bool(const QString& executable)>& accept,
    std::size_t limit)
{
    std::unique_ptr<DIR, CloseDirectory> proc(opendir("/proc"));
    if (!proc)
        return {};
    const pid_t self = getpid();
    const uid_t user = getuid();

    struct Found {
        unsigned long long startTime;
        UserProcess process;
    };
    std::vector<Found> found;
    std::size_t seen = 0;
    while (const dirent* entry = readdir(proc.get())) {
        // The limit counts directory entries read, including those that are no process, not
        // results. When it is reached, what was found so far is still returned.
        if (++seen > limit)
            break;
        const std::optional<pid_t> pid = pidOfEntry(entry->d_name);
        if (!pid || *pid == self)
            continue;
        struct stat owner {};
        // The owner of a process's folder in /proc tells whose process it is, normally its
        // effective user.
        if (fstatat(dirfd(proc.get()), entry->d_name, &owner, 0) != 0 || owner.st_uid != user)
            continue;
        QString executable = processExecutablePath(*pid);
        if (executable.isEmpty() || !accept(executable))
            continue;
        const std::optional<ProcessStat> stat = readProcessStat(*pid);
        if (!stat || stat->exited)
            continue;
        found.push_back({stat->startTime, {*pid, std::move(executable)}});
    }
    // Equal start times are ordered by pid, so the result does not depend on the order in which
    // readdir lists them.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.startTime, a.process.pid) < std::tie(b.startTime, b.process.pid);
    });
    std::vector<UserProcess> processes;
    processes.reserve(found.size());
    for (Found& each : found)
        processes.push_back(std::move(each.process));
    return processes;
}

}  // namespace platform
