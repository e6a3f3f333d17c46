/*
 * Owns a POSIX file descriptor and closes it when done, with -1 marking an empty object. The
 * destructor and move assignment ignore close errors, while close() throws them, so a writer that
 * must know calls close() first. writeAll() and throwErrno() turn failed system calls into
 * filesystem_error exceptions.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <unistd.h>

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FileDescriptor::close(std::string_view operation, const std::filesystem::path& path)
{
    // Emptied before closing, so the destructor won't close the same number again if this throws.
    const int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        throwErrno(operation, path);
    }
}

void writeAll(const FileDescriptor& fd, std::string_view bytes, const std::filesystem::path& path)
{
    std::size_t written = 0;
    // write() may take only part of the bytes, so each round continues after those already
    // written.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write", path);
        }
        written += static_cast<std::size_t>(n);
    }
}

void throwErrno(std::string_view operation, const std::filesystem::path& path)
{
    throwErrno(operation, path, errno);
}

void throwErrno(std::string_view operation, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(std::string(operation), path,
                                            std::error_code(error, std::generic_category()));
}

}  // namespace platform
