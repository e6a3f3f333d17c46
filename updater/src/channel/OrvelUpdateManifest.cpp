/*
 * Converts the update manifest between JSON and OrvelUpdateManifest and picks the release notes to
 * show. decode reads the fields one after another through small typed readers, and the first
 * problem throws an OrvelUpdateManifestDecodingError with text already in the user's language, so
 * a caller never receives a half-filled manifest. Only form is judged here: types, presence and
 * URL syntax. Whether the values are acceptable is for OrvelUpdatePolicy::validate, which should
 * run on the result before it is used.
 */
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include "DownloadAddress.h"
#include "NonBlankText.h"
#include "UpdaterCopy.h"
#include "UpdaterLanguage.h"

#include <platform/TextFormat.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace OrvelAppUpdater {
namespace {

[[noreturn]] void fail(const QString& description)
{
    throw OrvelUpdateManifestDecodingError(description);
}

// A failure whose text names the value concerned.
[[noreturn]] void failAbout(const QString& key, const QString& format)
{
    // The pattern is translated first and filled second, because the tables hold it with its %@
    // still in place.
    fail(platform::formatText(updaterCopy(format), {key}));
}

QJsonValue required(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Undefined means the key is absent. A JSON null is a value of its own and passes here, to be
    // refused by the type check of the calling reader.
    if (value.isUndefined()) {
        failAbout(key, QStringLiteral("更新清单缺少“%@”。"));
    }
    return value;
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString()) {
        failAbout(key, QStringLiteral("更新清单中的“%@”不是字符串。"));
    }
    return value.toString();
}

qint64 requiredInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    // toInteger answers its fallback for anything that is not a whole number within 64
    // bits; two different fallbacks tell such a value apart from a real one.
    const qint64 integer = value.toInteger(0);
    // A value of 7 gives 7 both times, while 1.5 gives 0 and then 1 and is refused. isDouble is
    // true for whole numbers too, as JSON has a single number type.
    if (!value.isDouble() || integer != value.toInteger(1)) {
        failAbout(key, QStringLiteral("更新清单中的“%@”不是 64 位以内的整数。"));
    }
    return integer;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Absent and null mean the same for an optional field; any other value that is not a string is
    // an error rather than being ignored.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        failAbout(key, QStringLiteral("更新清单中的“%@”不是字符串。"));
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
        failAbout(key, QStringLiteral("更新清单中的“%@”不是由字符串组成的对象。"));
    }
    QMap<QString, QString> texts;
    const QJsonObject entries = value.toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // One entry that is not a string fails the whole manifest, and the message names the map,
        // not the entry.
        if (!entry.value().isString()) {
            failAbout(key, QStringLiteral("更新清单中的“%@”不是由字符串组成的对象。"));
        }
        texts.insert(entry.key(), entry.value().toString());
    }
    return texts;
}

std::optional<QString> entry(const QMap<QString, QString>& texts, const QString& key)
{
    const auto found = texts.constFind(key);
    return found == texts.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

}  // namespace

// The text is stored as UTF-8 in the standard exception, so what() works for a plain handler and
// description() can restore the Chinese characters without loss.
OrvelUpdateManifestDecodingError::OrvelUpdateManifestDecodingError(const QString& description)
    : std::runtime_error(description.toStdString())
{}

QString OrvelUpdateManifestDecodingError::description() const
{
    return QString::fromStdString(what());
}

OrvelUpdateManifest OrvelUpdateManifest::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        fail(platform::formatText(updaterCopy(QStringLiteral("更新清单不是有效的 JSON（%@，位置 %@）。")),
                                  {error.errorString(), QString::number(error.offset)}));
    }
    // Valid JSON may also have an array at the top, which parses without error and so needs its
    // own check.
    if (!document.isObject()) {
        fail(updaterCopy(QStringLiteral("更新清单不是 JSON 对象。")));
    }
    const QJsonObject object = document.object();
    OrvelUpdateManifest manifest;
    manifest.schemaVersion = requiredInteger(object, QStringLiteral("schemaVersion"));
    manifest.product = requiredText(object, QStringLiteral("product"));
    manifest.version = requiredText(object, QStringLiteral("version"));
    manifest.build = requiredInteger(object, QStringLiteral("build"));
    manifest.downloadURL = requiredText(object, QStringLiteral("downloadURL"));
    // The parsed URL is dropped and the raw text kept, because the policy later checks the scheme
    // as it was spelled.
    if (!parseDownloadAddress(manifest.downloadURL).isValid()) {
        failAbout(QStringLiteral("downloadURL"), QStringLiteral("更新清单中的“%@”不是网址。"));
    }
    manifest.sha256 = requiredText(object, QStringLiteral("sha256"));
    manifest.releaseNotes = optionalText(object, QStringLiteral("releaseNotes"));
    manifest.releaseNotesByLocale = optionalTextMap(object, QStringLiteral("releaseNotesByLocale"));
    return manifest;
}

QByteArray OrvelUpdateManifest::encode() const
{
    // The two integers are stored as 64-bit values, not rounded to a double.
    QJsonObject object{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("product"), product},
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
        {QStringLiteral("downloadURL"), downloadURL},
        {QStringLiteral("sha256"), sha256},
    };
    // Missing optional fields are left out instead of written as null. An empty map is still
    // written as an object, so decoding it gives an empty map and not an absent one.
    if (releaseNotes) {
        object.insert(QStringLiteral("releaseNotes"), *releaseNotes);
    }
    if (releaseNotesByLocale) {
        QJsonObject notes;
        for (auto note = releaseNotesByLocale->begin(); note != releaseNotesByLocale->end(); ++note) {
            notes.insert(note.key(), note.value());
        }
        object.insert(QStringLiteral("releaseNotesByLocale"), notes);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QString>
OrvelUpdateManifest::localizedReleaseNotes(const std::optional<QStringList>& preferredLanguages) const
{
    if (releaseNotesByLocale) {
        // Without a list of languages the updater's own current language decides; an empty list is
        // a list and resolves to English.
        const UpdaterLanguage::Value language =
            preferredLanguages ? UpdaterLanguage::resolve(*preferredLanguages) : UpdaterLanguage::current();
        // English is the second try for both Chinese variants. For an English user both keys are
        // "en", and the repeated lookup changes nothing.
        for (const QString& key : {UpdaterLanguage::releaseNotesKey(language), QStringLiteral("en")}) {
            // A blank entry counts as missing, so it cannot hide usable English notes.
            if (std::optional<QString> notes = nonBlank(entry(*releaseNotesByLocale, key))) {
                return notes;
            }
        }
    }
    // Reached when there is no map or neither key has text in it; the result can itself be
    // nothing.
    return releaseNotes;
}

}  // namespace OrvelAppUpdater
