#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// What /proc tells about a running process, read once when the process is first seen.
struct ProcessInfo {
    // Start time in clock ticks since boot (/proc/<pid>/stat field 22). With the pid it
    // names one process for good: a reused pid has another start time.
    std::uint64_t startTicks = 0;
    // The same instant as a date (boot time plus the start ticks).
    std::optional<QDateTime> launchDate;
    // The target of /proc/<pid>/exe, without the " (deleted)" mark of a replaced binary;
    // empty when it cannot be read (another user's process, a kernel thread).
    QString executablePath;

    bool operator==(const ProcessInfo&) const = default;
};

// Nothing for pid <= 0 or a process that does not exist (or whose stat cannot be read).
std::optional<ProcessInfo> readProcessInfo(std::int32_t pid);

// Field 22 of a /proc/<pid>/stat text. The command name (field 2) is in parentheses
// and may itself contain spaces and parentheses, so fields are counted after the last ')'.
std::optional<std::uint64_t> parseProcessStartTicks(const QByteArray& statText);

}  // namespace platform
