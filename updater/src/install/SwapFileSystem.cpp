/*
 * Carries out the disk operations that replaceApplication puts in order. rename and copyTree throw
 * on failure, so that the caller can undo its steps, while removeAll ignores failures and can
 * therefore run inside a handler without replacing the error on its way. copyTree flushes each
 * file and folder it writes, so that the copy is on disk before the installed bundle is moved
 * aside.
 */
#include "SwapFileSystem.h"

#include "RemoveTree.h"

#include <platform/FileDescriptor.h>

#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {
namespace {

namespace fs = std::filesystem;

struct stat linkStatus(const fs::path& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        platform::throwErrno("lstat", path);
    }
    return status;
}

void syncPath(const fs::path& path)
{
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
        platform::throwErrno("fsync", path);
    }
}

void copyFile(const fs::path& from, const fs::path& to, mode_t mode)
{
    platform::FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source) {
        platform::throwErrno("open", from);
    }
    platform::FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Set on the descriptor because the umask could trim a mode given to open. A file without the
    // write bit, such as 0500, can still be filled through the descriptor already open.
    if (!target || ::fchmod(target.get(), mode) != 0) {
        platform::throwErrno("create", to);
    }
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; the same read is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            platform::throwErrno("read", from);
        }
        if (got == 0) {
            break;
        }
        platform::writeAll(target, {buffer.data(), static_cast<std::size_t>(got)}, to);
    }
    if (::fsync(target.get()) != 0) {
        platform::throwErrno("fsync", to);
    }
    target.close("close", to);
}

}  // namespace

void SwapFileSystem::rename(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw fs::filesystem_error("rename", from, to, std::error_code(errno, std::generic_category()));
    }
}

void SwapFileSystem::copyTree(const fs::path& from, const fs::path& to)
{
    // Folders stay writable until everything inside them is copied.
    if (::mkdir(to.c_str(), S_IRWXU) != 0) {
        platform::throwErrno("mkdir", to);
    }
    // Only the owner's bits are carried over: 0755 becomes 0700 and 0644 becomes 0600.
    std::vector<std::pair<fs::path, mode_t>> folders{{to, linkStatus(from).st_mode & S_IRWXU}};
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        // Moves the entry's path from one root to the other: with from /a/App.app and to /b/new,
        // /a/App.app/bin/x becomes /b/new/bin/x.
        const fs::path target = to / it->path().lexically_relative(from);
        const struct stat status = linkStatus(it->path());
        const mode_t mode = status.st_mode & S_IRWXU;
        if (S_ISDIR(status.st_mode)) {
            if (::mkdir(target.c_str(), S_IRWXU) != 0) {
                platform::throwErrno("mkdir", target);
            }
            folders.emplace_back(target, mode);
        } else if (S_ISLNK(status.st_mode)) {
            // The link's text is copied unchanged, so a relative link within the tree points to
            // the copied entry.
            fs::create_symlink(fs::read_symlink(it->path()), target);
        } else if (S_ISREG(status.st_mode)) {
            copyFile(it->path(), target, mode);
        } else {
            // Sockets, pipes and devices stop the copy with an error rather than being left out
            // unnoticed.
            platform::throwErrno("copy", it->path(), EINVAL);
        }
    }
    // Folders last, each after everything it holds.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (::chmod(folder->first.c_str(), folder->second) != 0) {
            platform::throwErrno("chmod", folder->first);
        }
        syncPath(folder->first);
    }
}

void SwapFileSystem::removeAll(const fs::path& path)
{
    removeTree(path);
}

bool SwapFileSystem::exists(const fs::path& path)
{
    struct stat status {};
    // lstat counts a link with a missing target as present, so such a link is cleared away too.
    return ::lstat(path.c_str(), &status) == 0;
}

bool SwapFileSystem::sameFileSystem(const fs::path& item, const fs::path& folder)
{
    struct stat itemStatus {};
    struct stat folderStatus {};
    // The item is looked at as a link, since a rename moves the link itself, while the folder is
    // followed to where entries really land. If either cannot be read the answer is false, and
    // replaceApplication tries the copy.
    return ::lstat(item.c_str(), &itemStatus) == 0 && ::stat(folder.c_str(), &folderStatus) == 0 &&
           itemStatus.st_dev == folderStatus.st_dev;
}

}  // namespace OrvelAppUpdater
