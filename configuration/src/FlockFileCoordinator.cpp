/*
 * Runs an accessor while a lock is held on a separate lock file, shared for reading and exclusive
 * for writing. Both kinds of access go through coordinate(), which makes the lock folder, takes
 * the lock and only then calls the accessor. The lock file is named after a hash of the
 * standardized path, so different spellings of one path, such as /a/./b and /a/b, meet at the same
 * lock.
 */
#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/StandardPath.h>

#include <platform/FileDescriptor.h>
#include <platform/FileLock.h>
#include <platform/UserRuntimeDirectory.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MacConfiguration {

using platform::throwErrno;

namespace {

// Two lowercase digits per byte, high half first: 0xa7 becomes "a7". The 32-byte digest gives 64
// characters without a slash, however long the path was.
std::string sha256Hex(const std::string& bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::system_error(std::make_error_code(std::errc::not_supported), "SHA-256");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xf];
    }
    return text;
}

// Lock files tell which configuration files a user has, so every folder we make for them is
// the user's alone.
void makePrivateFolders(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // A folder that exists already passes with the mode it has; 0700 applies only to those
        // created here.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throwErrno("mkdir", partial);
        }
    }
}

}  // namespace

FlockFileCoordinator::FlockFileCoordinator(std::filesystem::path lockFolder, std::chrono::milliseconds wait)
    : lockFolder_(std::move(lockFolder)), wait_(wait)
{}

std::filesystem::path FlockFileCoordinator::userLockFolder()
{
    const std::optional<std::filesystem::path> runtime = platform::userRuntimeDirectory();
    // Without a runtime directory the path stays empty, which coordinate() refuses with an
    // exception.
    return runtime ? *runtime / "pellix" / "locks" : std::filesystem::path();
}

std::filesystem::path FlockFileCoordinator::lockFileFor(const std::filesystem::path& file) const
{
    return lockFolder_ / (sha256Hex(standardizedPath(file).native()) + ".lock");
}

void FlockFileCoordinator::coordinateReading(const std::filesystem::path& file, const Accessor& accessor)
{
    coordinate(file, false, accessor);
}

void FlockFileCoordinator::coordinateWriting(const std::filesystem::path& file, const Accessor& accessor)
{
    coordinate(file, true, accessor);
}

void FlockFileCoordinator::coordinate(const std::filesystem::path& file, bool exclusive, const Accessor& accessor)
{
    if (lockFolder_.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "no private runtime folder for lock files");
    }
    makePrivateFolders(lockFolder_);
    const auto lock = platform::FileLock::acquire(
        lockFileFor(file), exclusive ? platform::FileLock::Mode::exclusive : platform::FileLock::Mode::shared, wait_);
    // No lock was obtained: the caller learns this only from the accessor not having run, which
    // the repository turns into Kind::unavailable.
    if (!lock) {
        return;
    }
    accessor(standardizedPath(file));
    // The lock goes with `lock`.
}

}  // namespace MacConfiguration
