/*
 * Tells whether a path still leads to the same unchanged file by comparing stat results taken at
 * two moments.
 */
#include <platform/FileStamp.h>

#include <QFile>

#include <sys/stat.h>

namespace platform {

bool operator==(const FileStamp& a, const FileStamp& b)
{
    const auto same = [](const timespec& x, const timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    // The change time also moves when a program sets the modification time back.
    return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
}

std::optional<FileStamp> fileStampOf(const QString& path)
{
    struct stat status {};
    // stat follows symbolic links, so the stamp is that of the target.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

}  // namespace platform
