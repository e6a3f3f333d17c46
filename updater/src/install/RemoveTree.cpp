/*
 * Deletes a tree depth first: a folder's names are collected, each child is removed by the same
 * function, and then the emptied folder itself goes.
 */
#include "RemoveTree.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {

void removeTree(const std::filesystem::path& path) noexcept
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    // The mask drops the file type and keeps the other mode bits: 0550 becomes 0750. Without these
    // rights the owner could not list the folder or unlink its entries.
    if ((status.st_mode & S_IRWXU) != S_IRWXU && status.st_uid == ::geteuid()) {
        ::chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);
    }
    // The names first: removing entries while reading the folder may skip some.
    std::vector<std::filesystem::path> children;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(path, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        children.push_back(it->path());
    }
    for (const std::filesystem::path& child : children) {
        removeTree(child);
    }
    ::rmdir(path.c_str());
}

}  // namespace OrvelAppUpdater
