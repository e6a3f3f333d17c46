#pragma once

#include <MacConfiguration/SecureConfigurationRepository.h>

#include "FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace MacConfiguration {

// A regular file opened for reading. Anything else at the path (a FIFO, a device, a folder)
// is refused as unavailable before it is opened, so a read can neither block nor trigger a
// device's side effects.
class RegularFile {
public:
    // Empty when nothing exists at the path; throws unavailable or the system's error.
    static std::optional<RegularFile> open(const std::filesystem::path& path);

    // The size when it was opened.
    std::uintmax_t size() const { return size_; }
    // The contents from the start, but never more than maxBytes, whatever the file has grown to.
    Data readAtMost(std::uintmax_t maxBytes);

private:
    RegularFile(const std::filesystem::path& path, FileDescriptor fd, std::uintmax_t size);

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::uintmax_t size_;
};

}  // namespace MacConfiguration
