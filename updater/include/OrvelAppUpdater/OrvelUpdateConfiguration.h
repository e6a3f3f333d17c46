#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace OrvelAppUpdater {

// One application's update channel.
struct OrvelUpdateConfiguration {
    QString product;             // must equal the manifest's product; names defaults keys
    QString appName;             // shown in prompts; names the bundle inside the archive
    QString bundleIdentifier;    // the downloaded application must carry it
    QString teamIdentifier;      // the downloaded application must be sealed by this team
    QUrl manifestURL;            // also the base of the changelog pages
    QSet<QString> allowedDownloadHosts;  // lower-case host names archives may come from
    bool isEnabled = true;       // false marks a development build: nothing is checked

    // The changelog page for a language code: "changelog/" two folders above the manifest,
    // under "zh-tw/" for Traditional Chinese codes and "zh/" for other Chinese codes.
    QUrl changelogURL(const QString& language) const;

    // Pellix's own channel; the server names come from the build configuration.
    static OrvelUpdateConfiguration pellix();

    friend bool operator==(const OrvelUpdateConfiguration&, const OrvelUpdateConfiguration&) = default;
};

}  // namespace OrvelAppUpdater
