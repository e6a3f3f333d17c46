#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace platform {

// What /proc/<pid>/stat tells about a process that matters for naming it over time.
struct ProcessStat {
    unsigned long long startTime = 0;  // clock ticks after boot; differs for a reused pid
    bool exited = false;  // zombie or dead: it will never show a window again
    bool stopped = false;  // stopped by a signal or traced
    pid_t parent = 0;
};

// Parses the contents of a stat file. The command name in parentheses may hold spaces and
// parentheses of its own, so fields are counted from the last ")".
std::optional<ProcessStat> parseProcessStat(std::string_view text);
// Reads /proc/<pid>/stat; none for pids <= 0 and for processes that are gone.
std::optional<ProcessStat> readProcessStat(pid_t pid);

}  // namespace platform
