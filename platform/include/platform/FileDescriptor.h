#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

namespace platform {

// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Closes now and reports a failure of close itself (which may be a failed write-back).
    void close(std::string_view operation, const std::filesystem::path& path);

private:
    int fd_ = -1;
};

// Writes every byte, resuming after interruptions and short writes; throws the
// filesystem_error of a failed write to path.
void writeAll(const FileDescriptor& fd, std::string_view bytes, const std::filesystem::path& path);

// The filesystem_error for errno after a failed system call on path.
[[noreturn]] void throwErrno(std::string_view operation, const std::filesystem::path& path);
[[noreturn]] void throwErrno(std::string_view operation, const std::filesystem::path& path, int error);

}  // namespace platform
