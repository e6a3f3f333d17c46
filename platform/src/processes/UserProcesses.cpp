#include <platform/UserProcesses.h>

#include <platform/BoundedFile.h>
#include <platform/ProcessStat.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace platform {
namespace {

// Up to this many new pids are looked up one by one; beyond, one listing of /proc is cheaper.
constexpr pid_t probedPidsLimit = 64;
// A status file is a few kilobytes.
constexpr std::size_t maximumStatusSize = 64 * 1024;

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

template <typename Number> std::optional<Number> numberIn(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<pid_t> pidOfEntry(std::string_view name)
{
    const std::optional<pid_t> pid = numberIn<pid_t>(name);
    return pid && *pid > 0 ? pid : std::nullopt;
}

// A small pseudo-file read with plain calls: this runs at every refresh.
std::string readSmallFile(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The last field of /proc/loadavg: the pid handed out last, to a process or a thread.
std::optional<pid_t> lastHandedOutPid()
{
    std::string_view text = readSmallFile("/proc/loadavg");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    const auto space = text.rfind(' ');
    return space == std::string_view::npos ? std::nullopt : numberIn<pid_t>(text.substr(space + 1));
}

// The counter speaks of this process's pid namespace and the listing of /proc's: only when
// they are the same (/proc/self names this process) does the counter tell what is new.
pid_t trustedPidMaximum(pid_t self)
{
    char target[32];
    const ssize_t length = readlink("/proc/self", target, sizeof target);
    if (length <= 0 || numberIn<pid_t>(std::string_view(target, static_cast<std::size_t>(length))) != self ||
        !lastHandedOutPid())
        return 0;
    std::string_view text = readSmallFile("/proc/sys/kernel/pid_max");
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return numberIn<pid_t>(text).value_or(0);
}

std::string procPath(pid_t pid, const char* leaf = nullptr)
{
    std::string path = "/proc/" + std::to_string(pid);
    if (leaf) {
        path += '/';
        path += leaf;
    }
    return path;
}

QString executableOf(pid_t pid)
{
    char target[PATH_MAX];
    const ssize_t length = readlink(procPath(pid, "exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target)
        return {};
    std::string_view path(target, static_cast<std::size_t>(length));
    // A binary replaced by an upgrade still runs under its old path.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.remove_suffix(deleted.size());
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// A pid looked up directly may be a thread's: /proc answers for those too, unlisted.
bool isThreadOfAnother(pid_t pid)
{
    const std::optional<QByteArray> status =
        readBoundedFile(QString::fromStdString(procPath(pid, "status")), maximumStatusSize);
    if (!status)
        return true;
    const qsizetype at = status->indexOf("\nTgid:");
    if (at < 0)
        return true;
    const qsizetype end = status->indexOf('\n', at + 1);
    const QByteArray value = status->mid(at + 6, end < 0 ? -1 : end - at - 6).trimmed();
    return numberIn<pid_t>(std::string_view(value.constData(), static_cast<std::size_t>(value.size()))) != pid;
}

}  // namespace

UserProcessWatch::UserProcessWatch(Filter filter, std::size_t limit)
    : filter_(std::move(filter)), limit_(limit), self_(getpid()), pidMaximum_(trustedPidMaximum(self_))
{}

std::vector<pid_t> UserProcessWatch::listedPids(const std::function<bool(pid_t)>& wanted) const
{
    std::unique_ptr<DIR, CloseDirectory> proc(opendir("/proc"));
    if (!proc)
        return {};
    std::vector<pid_t> pids;
    std::size_t seen = 0;
    while (const dirent* entry = readdir(proc.get())) {
        if (++seen > limit_)
            break;
        if (const std::optional<pid_t> pid = pidOfEntry(entry->d_name); pid && wanted(*pid))
            pids.push_back(*pid);
    }
    return pids;
}

void UserProcessWatch::examine(pid_t pid, std::vector<pid_t>* firstLooks)
{
    if (pid == self_ ||
        std::any_of(kept_.begin(), kept_.end(), [pid](const UserProcess& kept) { return kept.pid == pid; }))
        return;
    struct stat owner {};
    if (stat(procPath(pid).c_str(), &owner) != 0 || owner.st_uid != getuid())
        return;
    const auto passOver = [&] {
        if (firstLooks)
            firstLooks->push_back(pid);
    };
    UserProcess process;
    process.pid = pid;
    process.executable = executableOf(pid);
    if (process.executable.isEmpty())
        return;
    if (!filter_.mayKeep(process.executable))
        return passOver();
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    if (!stat || stat->exited || isThreadOfAnother(pid))
        return;
    process.startTime = stat->startTime;
    std::optional<QString> name = filter_.keep(process);
    if (!name)
        return passOver();
    process.name = std::move(*name);
    kept_.push_back(std::move(process));
}

const std::vector<UserProcess>& UserProcessWatch::refresh()
{
    // Kept processes that ended, or whose pid names a newer one now, go first.
    std::erase_if(kept_, [](const UserProcess& kept) {
        const std::optional<ProcessStat> stat = readProcessStat(kept.pid);
        return !stat || stat->exited || stat->startTime != kept.startTime;
    });
    const std::optional<pid_t> last = pidMaximum_ > 0 ? lastHandedOutPid() : std::nullopt;
    const std::vector<pid_t> secondLooks = std::exchange(secondLooks_, {});
    if (!last || !lastPid_) {
        // Everything, once at the start (or every time when nothing tells what is new).
        kept_.clear();
        for (const pid_t pid : listedPids([](pid_t) { return true; }))
            examine(pid, nullptr);
    } else if (*last != *lastPid_) {
        // Handed out since the last refresh: the pids after the previous last one, up to the
        // new last one, past the maximum back to the start. More than the maximum handed out
        // between two refreshes would look like fewer; nothing starts that many processes in
        // one interval.
        const pid_t from = *lastPid_, to = *last;
        const auto isNew = [from, to](pid_t pid) {
            return from < to ? pid > from && pid <= to : pid > from || pid <= to;
        };
        const pid_t count = from < to ? to - from : pidMaximum_ - from + to;
        // Counted steps, so that a maximum changed meanwhile cannot make the walk endless.
        if (count > 0 && count <= probedPidsLimit) {
            for (pid_t step = 0, pid = from; step < count; ++step) {
                pid = pid + 1 >= pidMaximum_ ? 1 : pid + 1;
                examine(pid, &secondLooks_);
            }
        } else {
            for (const pid_t pid : listedPids(isNew))
                examine(pid, &secondLooks_);
        }
        for (const pid_t pid : secondLooks) {
            if (!isNew(pid))
                examine(pid, nullptr);
        }
    } else {
        for (const pid_t pid : secondLooks)
            examine(pid, nullptr);
    }
    lastPid_ = last;
    std::sort(kept_.begin(), kept_.end(), [](const UserProcess& a, const UserProcess& b) {
        return std::tie(a.startTime, a.pid) < std::tie(b.startTime, b.pid);
    });
    return kept_;
}

std::vector<UserProcess> userProcessesInStartOrder(const std::function<bool(const QString& executable)>& accept,
                                                   std::size_t limit)
{
    UserProcessWatch watch({accept, [](const UserProcess&) { return std::optional(QString()); }}, limit);
    return watch.refresh();
}

}  // namespace platform
