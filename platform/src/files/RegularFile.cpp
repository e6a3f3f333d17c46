/*
 * Opens a path only if it leads to a regular file and reads its contents up to the caller's limit.
 * A missing file comes back as an empty optional, while other failures and other kinds of file
 * throw. open stores the descriptor and the size seen then, and readAtMost takes that size as a
 * first guess.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

NotARegularFile::NotARegularFile(const std::filesystem::path& path)
    : std::runtime_error("not a regular file: " + path.string())
{}

RegularFile::RegularFile(const std::filesystem::path& path, FileDescriptor fd, std::uintmax_t size)
    : path_(path), fd_(std::move(fd)), size_(size)
{}

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwErrno("stat", path);
    }
    if (!S_ISREG(before.st_mode)) {
        throw NotARegularFile(path);
    }
    // Something else may take the file's place between stat and open; O_NONBLOCK keeps even
    // that from blocking, and fstat tells what was really opened.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        // The file can also vanish between stat and open, which counts as missing.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwErrno("open", path);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        throwErrno("fstat", path);
    }
    if (!S_ISREG(opened.st_mode)) {
        throw NotARegularFile(path);
    }
    return RegularFile(path, std::move(fd), static_cast<std::uintmax_t>(opened.st_size));
}

// Reads from the descriptor's current offset, so a second call goes on where the first stopped.
// With size 10 and a limit of 100 the buffer starts at 11 bytes; 10 arrive, the next read returns
// 0 and the result is cut to 10. If all 11 fill, the buffer grows to 100 and reading continues.
std::vector<std::uint8_t> RegularFile::readAtMost(std::uintmax_t maxBytes)
{
    // One byte beyond the size finds out in the same read whether the file has grown.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size_ + 1, maxBytes)));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // A limit of 0 ends here before anything is read.
            if (filled >= maxBytes) {
                break;
            }
            bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(maxBytes, filled + 64 * 1024)));
        }
        const ssize_t got = ::read(fd_.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("read", path_);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace platform
