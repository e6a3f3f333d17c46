#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace OrvelAppUpdater {

// A manifest that is not JSON or does not have the manifest's shape.
class OrvelUpdateManifestDecodingError : public std::runtime_error {
public:
    explicit OrvelUpdateManifestDecodingError(const QString& description);
    QString description() const;
};

// The JSON document that announces one release.
struct OrvelUpdateManifest {
    qint64 schemaVersion = 0;
    QString product;
    QString version;
    qint64 build = 0;
    // The archive's address exactly as the manifest wrote it: the scheme check needs the
    // original spelling, which a parsed URL no longer has.
    QString downloadURL;
    QString sha256;
    std::optional<QString> releaseNotes;
    std::optional<QMap<QString, QString>> releaseNotesByLocale;

    // Strict decoding: required keys present with their types, integers integral and within
    // 64 bits, null for an optional key the same as its absence, other keys ignored.
    // Throws OrvelUpdateManifestDecodingError.
    static OrvelUpdateManifest decode(const QByteArray& json);

    // Writes the same keys, leaving out absent optional fields.
    QByteArray encode() const;

    // The notes for the updater language of the given codes (the current updater language
    // when none are given): that language's entry, else the "en" entry, when not blank;
    // without localised notes the default notes as they are.
    std::optional<QString>
    localizedReleaseNotes(const std::optional<QStringList>& preferredLanguages = std::nullopt) const;

    friend bool operator==(const OrvelUpdateManifest&, const OrvelUpdateManifest&) = default;
};

}  // namespace OrvelAppUpdater
