#pragma once

#include "platform/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// Something other than a regular file (a FIFO, a device, a folder, a socket) stands at the path.
class NotARegularFile : public std::runtime_error {
public:
    explicit NotARegularFile(const std::filesystem::path& path);
};

// A regular file that comes from outside, opened for reading. Anything else at the path is
// refused before it is opened, and the open itself cannot block, so a read can neither hang
// on a FIFO another program put there nor trigger a device's side effects.
class RegularFile {
public:
    // Empty when nothing exists at the path; throws NotARegularFile, or the system's error.
    static std::optional<RegularFile> open(const std::filesystem::path& path);

    // The size when it was opened (zero for the pseudo-files under /proc, whatever they hold).
    std::uintmax_t size() const { return size_; }
    // The contents from the start, but never more than maxBytes, whatever the file has grown to.
    std::vector<std::uint8_t> readAtMost(std::uintmax_t maxBytes);

private:
    RegularFile(const std::filesystem::path& path, FileDescriptor fd, std::uintmax_t size);

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::uintmax_t size_;
};

}  // namespace platform
