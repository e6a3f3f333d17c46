#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace OrvelAppUpdater {

// An archive, or an entry of it, that is not unpacked.
class UnpackRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UnpackLimits {
    std::size_t entries = 20'000;
    std::uint64_t bytes = std::uint64_t{1} << 30;  // counted as written, whatever entries declare
    std::size_t pathLength = 4'096;
    std::size_t depth = 32;  // names in an entry's path; a bundle needs far fewer
};

// Unpacks the zip archive into folder. Only folders, regular files and symbolic links whose
// target stays inside the entry's top-level folder are written, each strictly below folder
// and never through a link. Folders get mode 0700, files 0600 or, with the owner's execute
// bit, 0700; the archive's other mode bits are ignored. Throws
// UnpackRefused at the first entry that breaks a rule, or the system's error when writing
// fails, leaving what was written so far.
void unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   const UnpackLimits& limits = {});

}  // namespace OrvelAppUpdater
