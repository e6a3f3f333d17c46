/*
 * Keeps settings in a JSON file by giving QSettings a custom format. QSettings holds the values
 * and calls readJson and writeJson when it loads or syncs, and each change made through the store
 * is synced at once.
 */
#include <platform/JsonDefaultsStore.h>

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace platform {
namespace {

// A settings file is small; anything far larger is not ours and is not parsed.
constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

// Returning false makes QSettings report a format error. An empty or blank file is accepted as
// having no settings.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    if (device.size() > maximumFileSize) {
        return false;
    }
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) {
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys stay flat: a grouped key such as "window/width" is one JSON member, not a nested
        // object.
        map.insert(it.key(), it.value().toVariant());
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // A short write counts as failure too, not just the -1 of an error.
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat()
{
    // Each registration takes one of a limited number of custom format slots, so the static makes
    // it happen once for all stores.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

}  // namespace

JsonDefaultsStore::JsonDefaultsStore(const QString& filePath, const QString& suiteName)
    : settings_(filePath, jsonFormat())
    , suiteName_(suiteName)
{
}

QVariant JsonDefaultsStore::object(const QString& key) const
{
    return settings_.value(key);
}

void JsonDefaultsStore::setValue(const QString& key, const QVariant& value)
{
    settings_.setValue(key, value);
    // Writes now instead of waiting for the event loop, so the change is not left pending if the
    // process ends abruptly.
    settings_.sync();
}

void JsonDefaultsStore::remove(const QString& key)
{
    settings_.remove(key);
    settings_.sync();
}

QString JsonDefaultsStore::suiteName() const
{
    return suiteName_;
}

QString JsonDefaultsStore::filePath() const
{
    return settings_.fileName();
}

}  // namespace platform
