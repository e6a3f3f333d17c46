/*
 * Picks the per-user folder for runtime files and returns it only after an lstat check has found
 * it private. An absolute path in the environment override is final; otherwise the session's
 * folder is tried, then one under /tmp that is made when missing. Failure comes back as nullopt,
 * with the reason in why if the caller passed one.
 */
#include <platform/UserRuntimeDirectory.h>

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Call it right after the failed system call: the text comes from errno.
QString systemReason(const std::filesystem::path& folder)
{
    return QStringLiteral("%1: %2").arg(QString::fromStdString(folder.string()),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// A folder only this user can reach: a real directory, owned by us, no group or other bits.
bool isPrivateFolder(const std::filesystem::path& folder, QString* why)
{
    struct stat status {};
    // With stat instead, a link would be judged by its target and pass unnoticed.
    if (::lstat(folder.c_str(), &status) != 0) {
        if (why)
            *why = systemReason(folder);
        return false;
    }
    const char* problem = nullptr;
    if (S_ISLNK(status.st_mode)) {
        problem = "is a symbolic link";
    } else if (!S_ISDIR(status.st_mode)) {
        problem = "is not a folder";
    } else if (status.st_uid != ::getuid()) {
        problem = "belongs to another user";
    } else if ((status.st_mode & 077) != 0) {
        // 077 masks the group and other bits: 0700 passes, while 0750 leaves 050 and is refused.
        problem = "is open to other users";
    }
    if (problem && why) {
        *why = QStringLiteral("%1 %2").arg(QString::fromStdString(folder.string()), QLatin1String(problem));
    }
    return problem == nullptr;
}

}  // namespace

std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, QString* why)
{
    // A path that exists already is no error yet; the check below decides whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = systemReason(folder);
        return std::nullopt;
    }
    if (!isPrivateFolder(folder, why)) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::filesystem::path> runtimeDirectoryOf(const std::filesystem::path& sessionFolder,
                                                        const std::filesystem::path& fallbackFolder, QString* why)
{
    // The session's folder is the login manager's: used as it is, never made or repaired.
    if (isPrivateFolder(sessionFolder, nullptr)) {
        return sessionFolder;
    }
    // Why the session's folder was refused is not reported; the caller hears of the fallback
    // alone.
    return privateFolder(fallbackFolder, why);
}

std::optional<std::filesystem::path> userRuntimeDirectory(QString* why)
{
    const QByteArray standIn = qgetenv("PELLIX_RUNTIME_DIR");
    if (standIn.startsWith('/')) {
        const std::filesystem::path folder(standIn.toStdString());
        if (!isPrivateFolder(folder, why)) {
            return std::nullopt;
        }
        return folder;
    }
    const std::string uid = std::to_string(::getuid());
    // For uid 1000 these are /run/user/1000 and /tmp/pellix-1000.
    return runtimeDirectoryOf(std::filesystem::path("/run/user") / uid,
                              std::filesystem::path("/tmp") / ("pellix-" + uid), why);
}

}  // namespace platform
