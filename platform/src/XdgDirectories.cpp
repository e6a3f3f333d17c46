/*
 * Builds the ordered list of XDG data folders, the user's own before the system ones, keeping only
 * absolute paths and the first mention of each.
 */
#include "platform/XdgDirectories.h"

#include <QDir>

namespace platform {

QStringList xdgDataDirectories()
{
    QStringList candidates;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    candidates << (QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    candidates << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    QStringList directories;
    for (const QString& candidate : candidates) {
        if (!QDir::isAbsolutePath(candidate))
            continue;
        // Cleaned before the comparison, so /usr/share/ and /usr/share count as one folder.
        const QString cleaned = QDir::cleanPath(candidate);
        if (!directories.contains(cleaned))
            directories << cleaned;
    }
    return directories;
}

}  // namespace platform
