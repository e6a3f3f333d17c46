#include <platform/XdgPaths.h>

#include <QDir>

namespace platform {
namespace {

// A user folder of the base directory rules: the variable when it holds an absolute path,
// else its default below the home folder.
QString userDirectory(const char* variable, const QString& belowHome)
{
    const QString configured = qEnvironmentVariable(variable);
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        return QDir::cleanPath(configured);
    }
    return QDir::homePath() + QLatin1Char('/') + belowHome;
}

}  // namespace

QString configHome()
{
    return userDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString cacheHome()
{
    return userDirectory("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QStringList xdgDataDirectories()
{
    QStringList candidates{userDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"))};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) {
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    candidates << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    QStringList directories;
    for (const QString& candidate : candidates) {
        if (!QDir::isAbsolutePath(candidate)) {
            continue;
        }
        const QString cleaned = QDir::cleanPath(candidate);
        if (!directories.contains(cleaned)) {
            directories << cleaned;
        }
    }
    return directories;
}

}  // namespace platform
