#include <Zintor/PellixUpdateConfiguration.h>

#include <algorithm>

// The server names and the pinned keys are build configuration (see Zintor/CMakeLists.txt).
#ifndef PELLIX_UPDATE_MANIFEST_HOST
#error "PELLIX_UPDATE_MANIFEST_HOST must be defined by the build"
#endif
#ifndef PELLIX_UPDATE_DOWNLOAD_HOSTS
#error "PELLIX_UPDATE_DOWNLOAD_HOSTS must be defined by the build"
#endif
#ifndef PELLIX_UPDATE_PINNED_KEYS
#error "PELLIX_UPDATE_PINNED_KEYS must be defined by the build"
#endif

namespace Zintor {
namespace {

using OrvelAppUpdater::OrvelPinnedKey;

// "<team>:<role>:<64 hex digits>" entries separated by ",", checked by the build.
QList<OrvelPinnedKey> pinnedKeysOf(const QString& entries)
{
    QList<OrvelPinnedKey> keys;
    for (const QString& entry : entries.split(u',', Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(u':');
        const std::optional<OrvelPinnedKey::Role> role =
            fields.size() == 3 ? OrvelPinnedKey::roleNamed(fields[1]) : std::nullopt;
        const QByteArray publicKey = fields.size() == 3 ? QByteArray::fromHex(fields[2].toLatin1()) : QByteArray();
        if (role && publicKey.size() == 32) {
            keys.append({fields[0], *role, publicKey});
        }
    }
    return keys;
}

// A build can accept an update only with a key of each role pinned; without, it is a
// development build that checks and downloads nothing.
bool acceptsUpdates(const QList<OrvelPinnedKey>& keys)
{
    const auto pinned = [&](OrvelPinnedKey::Role role) {
        return std::any_of(keys.begin(), keys.end(), [&](const OrvelPinnedKey& key) { return key.role == role; });
    };
    return pinned(OrvelPinnedKey::Role::applicationSigning) && pinned(OrvelPinnedKey::Role::release);
}

}  // namespace

OrvelAppUpdater::OrvelUpdateConfiguration pellixUpdateConfiguration()
{
    const QStringList hosts = QStringLiteral(PELLIX_UPDATE_DOWNLOAD_HOSTS).split(u',', Qt::SkipEmptyParts);
    const QList<OrvelPinnedKey> keys = pinnedKeysOf(QStringLiteral(PELLIX_UPDATE_PINNED_KEYS));
    return {
        QStringLiteral("pellix"),
        QStringLiteral("Pellix"),
        QStringLiteral("com.corvane.zintor"),
        QStringLiteral("PLX7K2M9QD"),
        QUrl(QStringLiteral("https://" PELLIX_UPDATE_MANIFEST_HOST "/downloads/latest.json"), QUrl::StrictMode),
        QSet<QString>(hosts.begin(), hosts.end()),
        acceptsUpdates(keys),
        keys,
    };
}

}  // namespace Zintor
