/*
 * Finds out when a process was launched and which executable it runs, from what /proc shows. The
 * kernel counts a start time in clock ticks since boot, so the launch date is the boot time plus
 * those ticks turned into milliseconds.
 */
#include "platform/ProcessInfo.h"

#include "platform/BoundedFile.h"

#include <QFile>

#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kMaxSystemStatBytes = 4 * 1024 * 1024;  // a line per CPU and an interrupt summary

// Seconds since the epoch at boot ("btime" of /proc/stat); constant until the next boot.
std::optional<qint64> bootTime()
{
    // The static runs the lambda once, on first use, and keeps its result, an empty one included.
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

std::optional<QDateTime> processLaunchDate(unsigned long long startTicks)
{
    const std::optional<qint64> boot = bootTime();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!boot || ticksPerSecond <= 0)
        return std::nullopt;
    const auto perSecond = static_cast<unsigned long long>(ticksPerSecond);
    // Whole seconds and the remainder are converted apart, which keeps the products small without
    // losing the milliseconds: 12345 ticks at 100 per second give 123000 + 450 = 123450.
    const auto sinceBoot =
        static_cast<qint64>(startTicks / perSecond * 1000 + startTicks % perSecond * 1000 / perSecond);
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + sinceBoot, Qt::UTC);
}

QString processExecutablePath(pid_t pid)
{
    if (pid <= 0)
        return {};
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QLatin1String deleted(" (deleted)");
    // The kernel adds this suffix to the link once the binary has been unlinked or replaced.
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

}  // namespace platform
