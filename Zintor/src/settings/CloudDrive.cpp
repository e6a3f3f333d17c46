/*
 * Finds the root folder of the cloud drive: an absolute path from the environment if one is set,
 * otherwise the iCloud Drive folder under the user's home.
 */
#include <Zintor/CloudDrive.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace Zintor {

std::filesystem::path cloudDriveRoot()
{
    const char* configured = std::getenv("PELLIX_CLOUD_DRIVE");
    if (configured && *configured) {
        const std::filesystem::path root(configured);
        // A relative value gives an empty path, not the default folder; Preferences treats an
        // empty root as no drive.
        return root.is_absolute() ? root : std::filesystem::path();
    }
    return std::filesystem::path(QFile::encodeName(QDir::homePath()).toStdString()) / "Library" / "Mobile Documents" /
           "com~apple~CloudDocs";
}

}  // namespace Zintor
