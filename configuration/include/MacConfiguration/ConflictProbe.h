#pragma once

#include <filesystem>
#include <vector>

namespace MacConfiguration {

// Finds the versions of a file that a sync client could not merge and left for the user
// to resolve.
class ConflictProbe {
public:
    virtual ~ConflictProbe() = default;

    // Empty when there is none (or nothing can be known).
    virtual std::vector<std::filesystem::path> unresolvedConflictVersions(const std::filesystem::path& file) = 0;
};

}  // namespace MacConfiguration
