#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>
#include <time.h>

namespace platform {

// What a stat of a file tells that changes whenever anybody writes it, renames onto it or
// removes it: equal stamps mean the file has not changed.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    friend bool operator==(const FileStamp& a, const FileStamp& b);
};

// None when the path cannot be stat'ed (missing, unreachable).
std::optional<FileStamp> fileStampOf(const QString& path);

}  // namespace platform
