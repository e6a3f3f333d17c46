/*
 * Turns manifest JSON into OrvelUpdateManifest and back, and picks the release notes to show.
 * Decoding goes through small typed readers that throw at the first value breaking the expected
 * shape, so a caller gets either a fully read manifest or an exception. Only the shape is judged
 * here: whether product, version or checksum make sense is not. Encoding mirrors the decoder's
 * keys, and the choice of notes works on the decoded fields alone.
 */
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include "DownloadAddress.h"
#include "NonBlankText.h"
#include "UpdaterLanguage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace OrvelAppUpdater {
namespace {

[[noreturn]] void fail(const QString& description) { throw OrvelUpdateManifestDecodingError(description); }

// The expected text is spliced into the message after "is not", so it needs its own article, as in
// "a string".
[[noreturn]] void failType(const QString& key, const char* expected)
{
    fail(QStringLiteral("The manifest value \"%1\" is not %2.").arg(key, QLatin1String(expected)));
}

QJsonValue required(const QJsonObject& object, const QString& key)
{
    // A missing key reads as undefined, which differs from a JSON null. A null passes this check
    // and is turned down by the caller's type check, so it is reported as a wrong type rather than
    // as missing.
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        fail(QStringLiteral("The manifest has no value \"%1\".").arg(key));
    }
    return value;
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    // Only the type counts: an empty string is accepted.
    if (!value.isString()) {
        failType(key, "a string");
    }
    return value.toString();
}

qint64 requiredInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    // toInteger answers its fallback for anything that is not a whole number within 64
    // bits; two different fallbacks tell such a value apart from a real one.
    const qint64 integer = value.toInteger(0);
    // A value of 1.5 answers 0 and then 1, so it is refused; a real 0 answers 0 twice and a real 1
    // answers 1 twice. The isDouble test names the type outright, JSON having one number type for
    // whole and fractional values.
    if (!value.isDouble() || integer != value.toInteger(1)) {
        failType(key, "an integer within 64 bits");
    }
    return integer;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    // Optional means the key may be missing, not that it may be malformed: a number here fails the
    // whole manifest instead of being dropped.
    if (!value.isString()) {
        failType(key, "a string");
    }
    return value.toString();
}

std::optional<QMap<QString, QString>> optionalTextMap(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        failType(key, "an object of strings");
    }
    QMap<QString, QString> texts;
    const QJsonObject entries = value.toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // One entry that is not a string, null included, rejects the whole map. An empty object
        // passes and gives an empty map, which is distinct from nullopt.
        if (!entry.value().isString()) {
            failType(key, "an object of strings");
        }
        texts.insert(entry.key(), entry.value().toString());
    }
    return texts;
}

// Keeps a missing key (nullopt) apart from a key whose text is empty.
std::optional<QString> entry(const QMap<QString, QString>& texts, const QString& key)
{
    const auto found = texts.constFind(key);
    return found == texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

}  // namespace

// The text is stored as UTF-8 in the base class, and description() reads it back the same way, so
// non-ASCII characters survive.
OrvelUpdateManifestDecodingError::OrvelUpdateManifestDecodingError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

QString OrvelUpdateManifestDecodingError::description() const { return QString::fromStdString(what()); }

OrvelUpdateManifest OrvelUpdateManifest::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        fail(QStringLiteral("The manifest is not valid JSON (%1 at offset %2).")
                 .arg(error.errorString())
                 .arg(error.offset));
    }
    // An array at the top level is valid JSON and gets past the parser, so it needs its own
    // refusal.
    if (!document.isObject()) {
        fail(QStringLiteral("The manifest is not a JSON object."));
    }
    const QJsonObject object = document.object();
    OrvelUpdateManifest manifest;
    // The reading order decides which problem is reported: with both schemaVersion and product
    // missing, the error names schemaVersion.
    manifest.schemaVersion = requiredInteger(object, QStringLiteral("schemaVersion"));
    manifest.product = requiredText(object, QStringLiteral("product"));
    manifest.version = requiredText(object, QStringLiteral("version"));
    manifest.build = requiredInteger(object, QStringLiteral("build"));
    manifest.downloadURL = requiredText(object, QStringLiteral("downloadURL"));
    // The parsed address serves this test only and is then dropped; the field keeps the text.
    if (!parseDownloadAddress(manifest.downloadURL).isValid()) {
        failType(QStringLiteral("downloadURL"), "a URL");
    }
    manifest.sha256 = requiredText(object, QStringLiteral("sha256"));
    manifest.releaseNotes = optionalText(object, QStringLiteral("releaseNotes"));
    manifest.releaseNotesByLocale = optionalTextMap(object, QStringLiteral("releaseNotesByLocale"));
    return manifest;
}

QByteArray OrvelUpdateManifest::encode() const
{
    QJsonObject object{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("product"), product},
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
        {QStringLiteral("downloadURL"), downloadURL},
        {QStringLiteral("sha256"), sha256},
    };
    if (releaseNotes) {
        object.insert(QStringLiteral("releaseNotes"), *releaseNotes);
    }
    // An empty map is written as {} and decodes to an empty map again, so a manifest that had one
    // still compares equal after a round trip.
    if (releaseNotesByLocale) {
        QJsonObject notes;
        for (auto note = releaseNotesByLocale->begin(); note != releaseNotesByLocale->end(); ++note) {
            notes.insert(note.key(), note.value());
        }
        object.insert(QStringLiteral("releaseNotesByLocale"), notes);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QString> OrvelUpdateManifest::localizedReleaseNotes(const std::optional<QStringList>& preferredLanguages) const
{
    if (releaseNotesByLocale) {
        const UpdaterLanguage::Value language =
            preferredLanguages ? UpdaterLanguage::resolve(*preferredLanguages) : UpdaterLanguage::current();
        // The language's own key is tried before "en". If that key is "de" with a blank text and
        // "en" holds "Fixes", the answer is "Fixes". For English both keys may be the same, and
        // the second lookup then merely repeats the first.
        for (const QString& key : {UpdaterLanguage::releaseNotesKey(language), QStringLiteral("en")}) {
            if (std::optional<QString> notes = nonBlank(entry(*releaseNotesByLocale, key))) {
                return notes;
            }
        }
    }
    // Reached without a map and also when neither entry had usable text; the default notes are not
    // tested for being blank.
    return releaseNotes;
}

}  // namespace OrvelAppUpdater
