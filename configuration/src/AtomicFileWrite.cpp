#include "AtomicFileWrite.h"

#include <platform/FileDescriptor.h>

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MacConfiguration {

using platform::FileDescriptor;
using platform::throwErrno;

namespace {

// Creates a fresh, hidden file beside path. Created with 0666 so that the user's umask
// decides the mode of a new file, as it would for any other program's file.
FileDescriptor createTemporaryFile(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0;; ++attempt) {
        std::string name = ".";
        name += path.filename().native();
        name += '.';
        for (int i = 0; i < 10; ++i) {
            name += letters[pick(random)];
        }
        name += ".tmp";
        temporary = path.parent_path() / name;
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd || errno != EEXIST || attempt == 100) {
            if (!fd) {
                throwErrno("open", temporary);
            }
            return fd;
        }
    }
}

void syncFolder(const std::filesystem::path& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        throwErrno("open", folder);
    }
    // Some file systems cannot flush a folder and say so with EINVAL; there is nothing more to do.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        throwErrno("fsync", folder);
    }
}

// Removes the temporary file unless the rename took it.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(const std::filesystem::path& path) : path_(path) {}
    ~TemporaryFileGuard()
    {
        if (!released_) {
            ::unlink(path_.c_str());
        }
    }
    void release() { released_ = true; }

private:
    const std::filesystem::path& path_;
    bool released_ = false;
};

}  // namespace

void writeAtomically(const std::filesystem::path& path, const Data& data)
{
    std::filesystem::path temporary;
    FileDescriptor fd = createTemporaryFile(path, temporary);
    TemporaryFileGuard guard(temporary);

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        throwErrno("fchmod", temporary);
    }
    platform::writeAll(fd, data.data(), data.size(), temporary);
    if (::fsync(fd.get()) != 0) {
        throwErrno("fsync", temporary);
    }
    fd.close("close", temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        throwErrno("rename", path);
    }
    guard.release();
    syncFolder(path.parent_path());
}

}  // namespace MacConfiguration
