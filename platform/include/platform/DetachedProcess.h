#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts a program that outlives this process: in a session of its own, in the folder "/",
// with standard input, output and error as the only descriptors it inherits (locks and
// sockets of this process stay behind), through no shell. arguments[0] is the name the
// program sees; environment holds "NAME=value" entries. Answers the new process's id;
// throws std::filesystem::filesystem_error when it cannot be started.
pid_t spawnDetached(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment);

// This process's environment without the named variable.
std::vector<std::string> environmentWithout(const char* name);

}  // namespace platform
