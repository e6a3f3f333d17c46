#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts a program that outlives this process: in a session of its own, in the folder "/",
// with standard input, output and error as the only descriptors it inherits (locks and
// sockets of this process stay behind), through no shell. arguments[0] is the name the
// program sees; it inherits this process's environment. Answers the new process's id;
// throws std::filesystem::filesystem_error when it cannot be started.
pid_t spawnDetached(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

}  // namespace platform
