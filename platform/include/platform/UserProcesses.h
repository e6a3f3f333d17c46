#pragma once

#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

struct UserProcess {
    pid_t pid = 0;
    QString executable;
};

// At most this many entries of /proc are looked at in one listing.
inline constexpr std::size_t maximumListedProcesses = 32768;

// The running processes of this user other than this one whose executable path the filter
// accepts, oldest first (ties by pid). Only the accepted ones have a file of theirs read (their
// start time), so asking for a rare kind of executable costs one link read per process.
std::vector<UserProcess> userProcessesInStartOrder(const std::function<bool(const QString& executable)>& accept,
    std::size_t limit = maximumListedProcesses);

}  // namespace platform
