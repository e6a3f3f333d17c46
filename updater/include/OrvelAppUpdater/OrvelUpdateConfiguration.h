#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace OrvelAppUpdater {

// A public Ed25519 key a downloaded application's seal or ticket may be signed with.
struct OrvelPinnedKey {
    enum class Role {
        applicationSigning,  // signs a bundle's seal ("application signing")
        release,  // signs the ticket that admits a sealed bundle as a release
    };
    QString teamIdentifier;
    Role role = Role::applicationSigning;
    QByteArray publicKey;  // the 32 raw bytes

    // "application signing" or "release"; none for other texts.
    static std::optional<Role> roleNamed(QStringView name);

    friend bool operator==(const OrvelPinnedKey&, const OrvelPinnedKey&) = default;
};

// One application's update channel.
struct OrvelUpdateConfiguration {
    QString product;  // must equal the manifest's product; names defaults keys
    QString appName;  // shown in prompts; names the bundle inside the archive
    QString bundleIdentifier;  // the downloaded application must carry it
    QString teamIdentifier;  // the downloaded application must be sealed by this team
    QUrl manifestURL;  // also the base of the changelog pages
    QSet<QString> allowedDownloadHosts;  // lower-case host names archives may come from
    bool isEnabled = true;  // false marks a development build: nothing is checked
    // The only keys a downloaded application may be sealed and admitted with; without any,
    // no download is ever accepted.
    QList<OrvelPinnedKey> pinnedKeys = {};

    // The changelog page for a language code: "changelog/" two folders above the manifest,
    // under "zh-tw/" for Traditional Chinese codes and "zh/" for other Chinese codes.
    QUrl changelogURL(const QString& language) const;

    friend bool operator==(const OrvelUpdateConfiguration&, const OrvelUpdateConfiguration&) = default;
};

}  // namespace OrvelAppUpdater
