#pragma once

#include <filesystem>

namespace OrvelAppUpdater {

// The file operations of swapping bundles, one place for tests to make them fail.
class SwapFileSystem {
public:
    virtual ~SwapFileSystem() = default;

    // Both throw std::filesystem::filesystem_error.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // A copy of the tree at a new path: links recreated, not followed; owner permission
    // bits kept; every file and folder written to disk before it returns.
    virtual void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

    // Failures are ignored: what cannot be removed stays.
    virtual void removeAll(const std::filesystem::path& path);
    // True when anything, a dangling link too, is at the path.
    virtual bool exists(const std::filesystem::path& path);
    // True when a rename can move the item into the folder.
    virtual bool sameFileSystem(const std::filesystem::path& item, const std::filesystem::path& folder);
};

}  // namespace OrvelAppUpdater
