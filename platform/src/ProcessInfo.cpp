/*
 * Reads when a process started and which executable it runs from /proc. The start is given in
 * clock ticks since boot, so the date also needs the boot time from /proc/stat. An unreadable stat
 * line fails the whole read, while an unknown boot time or path leaves only that value empty.
 */
#include "platform/ProcessInfo.h"

#include "platform/BoundedFile.h"

#include <QFile>

#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kMaxStatBytes = 64 * 1024;
constexpr std::size_t kMaxSystemStatBytes = 4 * 1024 * 1024;  // one line per CPU and interrupt summary
constexpr int kStartTimeField = 22;

// Seconds since the epoch at boot ("btime" of /proc/stat); constant until the next boot.
std::optional<qint64> bootTime()
{
    // The static runs the lookup once, even with several threads; a failure is kept too and not
    // retried.
    static const std::optional<qint64> cached = []() -> std::optional<qint64> {
        const std::optional<QByteArray> text = readBoundedFile(QStringLiteral("/proc/stat"), kMaxSystemStatBytes);
        if (!text)
            return std::nullopt;
        for (const QByteArray& line : text->split('\n')) {
            if (!line.startsWith("btime "))
                continue;
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(seconds) : std::nullopt;
        }
        return std::nullopt;
    }();
    return cached;
}

}  // namespace

std::optional<std::uint64_t> parseProcessStartTicks(const QByteArray& statText)
{
    // The command name stands in parentheses and may itself hold spaces or ")", as in "7 (a) b) S
    // 1", so only the last one ends it.
    const qsizetype close = statText.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Field 3 (state) is the first after the parenthesis.
    const QList<QByteArray> fields = statText.mid(close + 1).simplified().split(' ');
    // Fields are numbered from 1 and the list begins with field 3, so field 22 sits at index 19.
    const int index = kStartTimeField - 3;
    if (fields.size() <= index)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t ticks = fields[index].toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(ticks) : std::nullopt;
}

std::optional<ProcessInfo> readProcessInfo(std::int32_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    const std::optional<QByteArray> stat = readBoundedFile(folder + QStringLiteral("/stat"), kMaxStatBytes);
    if (!stat)
        return std::nullopt;
    const std::optional<std::uint64_t> ticks = parseProcessStartTicks(*stat);
    if (!ticks)
        return std::nullopt;

    ProcessInfo info;
    info.startTicks = *ticks;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // Multiplying before dividing keeps the milliseconds: boot at 1000 s and 250 ticks at 100 per
    // second give 1000000 + 2500 = 1002500 ms.
    if (const std::optional<qint64> boot = bootTime(); boot && ticksPerSecond > 0)
        info.launchDate = QDateTime::fromMSecsSinceEpoch(
            *boot * 1000 + static_cast<qint64>(*ticks * 1000 / static_cast<std::uint64_t>(ticksPerSecond)),
            Qt::UTC);
    info.executablePath = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
    // Linux adds this suffix when the running file was removed or replaced, as an update does;
    // without it the path is the one it was started from.
    const QLatin1String deleted(" (deleted)");
    if (info.executablePath.endsWith(deleted))
        info.executablePath.chop(deleted.size());
    return info;
}

}  // namespace platform
