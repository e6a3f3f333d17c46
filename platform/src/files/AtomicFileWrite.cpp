#include "platform/AtomicFileWrite.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char nameLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t randomLength = 10;
constexpr std::string_view temporarySuffix = ".tmp";

std::string temporaryPrefix(const std::filesystem::path& path)
{
    return "." + path.filename().native() + ".";
}

// A fresh hidden name beside path, of the form that removeStaleTemporaries() recognises.
std::filesystem::path temporaryName(const std::filesystem::path& path)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof nameLetters - 2);
    std::string name = temporaryPrefix(path);
    for (std::size_t i = 0; i < randomLength; ++i) {
        name += nameLetters[pick(random)];
    }
    name += temporarySuffix;
    return path.parent_path() / name;
}

bool isOurTemporary(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + randomLength + temporarySuffix.size() || name.rfind(prefix, 0) != 0 ||
        !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view random(name.data() + prefix.size(), randomLength);
    return random.find_first_not_of(nameLetters) == std::string_view::npos;
}

void removeStaleTemporaries(const std::filesystem::path& path)
{
    const std::string prefix = temporaryPrefix(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        if (isOurTemporary(entry.path().filename().native(), prefix) && entry.is_regular_file(error) &&
            !entry.is_symlink(error)) {
            ::unlink(entry.path().c_str());
        }
    }
}

// Tries fresh names until one is free: `create` answers false when the name is taken.
template <typename Create>
std::filesystem::path claimTemporaryName(const std::filesystem::path& path, const Create& create)
{
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temporary = temporaryName(path);
        if (create(temporary) || attempt == 100) {
            return temporary;
        }
    }
}

// Created with 0666 so that the user's umask decides the mode of a new file, as it would for
// any other program's file.
FileDescriptor openUnnamedFile(const std::filesystem::path& folder)
{
    return FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
}

bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file a name. Linking a descriptor by its /proc entry needs no privilege,
// unlike AT_EMPTY_PATH.
std::filesystem::path nameUnnamedFile(const FileDescriptor& fd, const std::filesystem::path& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    int failure = 0;
    std::filesystem::path temporary = claimTemporaryName(path, [&](const std::filesystem::path& name) {
        failure = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        return failure != EEXIST;
    });
    if (failure != 0) {
        throwErrno("linkat", temporary, failure);
    }
    return temporary;
}

FileDescriptor createNamedFile(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    FileDescriptor fd;
    temporary = claimTemporaryName(path, [&](const std::filesystem::path& name) {
        fd = FileDescriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        return fd || errno != EEXIST;
    });
    if (!fd) {
        throwErrno("open", temporary);
    }
    return fd;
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

// Removes the named temporary file unless the rename took it.
class TemporaryFileGuard {
public:
    ~TemporaryFileGuard()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void watch(const std::filesystem::path& path) { path_ = path; }
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    removeStaleTemporaries(path);

    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    TemporaryFileGuard guard;
    std::filesystem::path temporary;
    FileDescriptor fd = openUnnamedFile(folder);
    const bool unnamed = static_cast<bool>(fd);
    if (!unnamed) {
        if (!unnamedFilesUnsupported(errno)) {
            throwErrno("open", folder);
        }
        fd = createNamedFile(path, temporary);
        guard.watch(temporary);
    }

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        throwErrno("fchmod", path);
    }
    writeAll(fd, bytes, path);
    if (::fsync(fd.get()) != 0) {
        throwErrno("fsync", path);
    }
    if (unnamed) {
        // Named only now, so a crash before this point leaves nothing in the folder.
        temporary = nameUnnamedFile(fd, path);
        guard.watch(temporary);
    }
    fd.close("close", temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        throwErrno("rename", path);
    }
    guard.release();
    syncFolder(folder);
}

}  // namespace platform
