/*
 * Finds the user's configuration folder: XDG_CONFIG_HOME when it holds an absolute path, otherwise
 * .config in the home folder.
 */
#include <platform/XdgPaths.h>

#include <QDir>

namespace platform {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        return QDir::cleanPath(configured);
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

}  // namespace platform
