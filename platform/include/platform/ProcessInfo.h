#pragma once

#include <QDateTime>
#include <QString>

#include <sys/types.h>

#include <optional>

namespace platform {

// The date a process was launched, from its start time in clock ticks after boot
// (field 22 of /proc/<pid>/stat): boot time plus the ticks. Nothing when the boot time
// cannot be read.
std::optional<QDateTime> processLaunchDate(unsigned long long startTicks);

// The target of /proc/<pid>/exe, without the " (deleted)" mark of a binary replaced by an
// upgrade; empty for pid <= 0 and when it cannot be read (another user's process, a
// process that is gone).
QString processExecutablePath(pid_t pid);

}  // namespace platform
