/*
 * Prepares the folder that evidence goes into and writes files there, reporting failures as
 * std::runtime_error. A folder chosen by argument is created as needed and used as it is, while
 * the default one under /tmp has to be new or pass a check of its type, owner and permissions.
 * evidenceFile() yields a path inside the folder, and writeEvidenceFile() fills a path in one
 * step.
 */
#include "EvidenceFolder.h"

#include <platform/ProcessArguments.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppAppearance {
namespace {

[[noreturn]] void cannotCreate(const QString& path, const QString& reason)
{
    throw std::runtime_error(
        QStringLiteral("Cannot create the evidence folder %1: %2").arg(path, reason).toStdString());
}

void makeChosenFolder(const QString& path)
{
    std::error_code error;
    // A folder that exists already is no error here. The error_code overload lets the failure be
    // thrown with the path and reason in one message.
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error) {
        cannotCreate(path, QString::fromLocal8Bit(error.message().c_str()));
    }
}

void makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Creating and testing are one call, so nothing can slip in between: success means that the
    // folder is new and made by this process.
    if (::mkdir(native.constData(), 0700) == 0) {
        return;
    }
    // EEXIST says only that the name is taken, perhaps by a file or a link, so what stands there
    // is examined next.
    if (errno != EEXIST) {
        cannotCreate(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Write access for group or others is refused but read access is not: mode 0755 passes, 0775
    // does not. A failing lstat counts as not private.
    struct stat status = {};
    // lstat: a link planted at the name is refused, not followed.
    const bool isPrivate = ::lstat(native.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
                           status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!isPrivate) {
        throw std::runtime_error(QStringLiteral("Evidence folder is not private: %1").arg(path).toStdString());
    }
}

}  // namespace

QString prepareEvidenceFolder(const QStringList& arguments, qint64 processIdentifier)
{
    const QString chosen = platform::switchValue(arguments, QStringLiteral("--evidence-dir"));
    // An empty value is treated like a missing one and leads to the default folder.
    if (!chosen.isEmpty()) {
        const QString path = QFileInfo(chosen).absoluteFilePath();
        makeChosenFolder(path);
        return path;
    }
    const QString path = QStringLiteral("/tmp/orvel-appearance-audit-") + QString::number(processIdentifier);
    makePrivateFolder(path);
    return path;
}

QString evidenceFile(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isSymLink()) {
        // This removes the link itself; the file it points to stays.
        QFile::remove(path);
    }
    return path;
}

void writeEvidenceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() moves into place. If an earlier test
    // fails, commit() is not reached and the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}

}  // namespace OrvelAppAppearance
