/*
 * Supplies the application's update settings from fixed identity values and server names set by
 * the build. Both macros must expand to string literals.
 */
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

// The server names are build configuration (see updater/CMakeLists.txt).
#ifndef PELLIX_UPDATE_MANIFEST_HOST
#error "PELLIX_UPDATE_MANIFEST_HOST must be defined by the build"
#endif
#ifndef PELLIX_UPDATE_DOWNLOAD_HOSTS
#error "PELLIX_UPDATE_DOWNLOAD_HOSTS must be defined by the build"
#endif

namespace OrvelAppUpdater {

OrvelUpdateConfiguration OrvelUpdateConfiguration::pellix()
{
    // Empty parts are skipped, so "a,,b" gives two hosts; spaces and letter case stay as written.
    const QStringList hosts = QStringLiteral(PELLIX_UPDATE_DOWNLOAD_HOSTS).split(u',', Qt::SkipEmptyParts);
    // Values are matched by position.
    return {
        QStringLiteral("pellix"),
        QStringLiteral("Pellix"),
        QStringLiteral("com.corvane.zintor"),
        QStringLiteral("PLX7K2M9QD"),
        QUrl(QStringLiteral("https://" PELLIX_UPDATE_MANIFEST_HOST "/downloads/latest.json"), QUrl::StrictMode),
        QSet<QString>(hosts.begin(), hosts.end()),
        true,
    };
}

}  // namespace OrvelAppUpdater
