/*
 * Turns the synced settings record into JSON bytes and back, and supplies the texts of its errors.
 * Decoding checks in stages, syntax first, then the types of the four keys, then the version, and
 * throws at the first failure, so a caller gets a full record or none.
 */
#include "CloudConfiguration.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace Zintor {
namespace {

// Written into new files and required of files read; a higher number found in a file marks it as
// newer.
constexpr int currentVersion = 1;

const char* jsonBoolean(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

QString CloudConfigurationError::text() const
{
    return kind_ == Kind::unreadable
               ? QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "配置文件格式不正确。"))
               : QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "配置文件来自更新版本的 Pellix，未覆盖。"));
}

const char* CloudConfigurationError::what() const noexcept
{
    return kind_ == Kind::unreadable ? "unreadable settings file" : "settings file of a newer version kept";
}

std::vector<std::uint8_t> encodeCloudConfiguration(const CloudConfiguration& record)
{
    // Written by hand: a JSON object type would sort the keys. The appearance's raw values
    // need no escaping.
    const QByteArray text = QByteArray("{\"version\":") + QByteArray::number(currentVersion) +
                            ",\"enabled\":" + jsonBoolean(record.enabled) + ",\"appearance\":\"" +
                            rawValue(record.appearance).toUtf8() +
                            "\",\"showsMenuBarIcon\":" + jsonBoolean(record.showsMenuBarIcon) + "}";
    return {text.begin(), text.end()};
}

CloudConfiguration decodeCloudConfiguration(const std::vector<std::uint8_t>& bytes)
{
    const auto unreadable = [](bool newer = false) {
        return CloudConfigurationError(CloudConfigurationError::Kind::unreadable, newer);
    };
    QJsonParseError parseError{};
    // fromRawData does not copy, so bytes must stay alive and unchanged while the parser runs.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw unreadable();
    const QJsonObject object = document.object();

    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue enabled = object.value(QLatin1String("enabled"));
    const QJsonValue appearance = object.value(QLatin1String("appearance"));
    const QJsonValue showsMenuBarIcon = object.value(QLatin1String("showsMenuBarIcon"));
    // A missing key reads as an undefined value, which fails these type tests just as a wrong type
    // does.
    if (!version.isDouble() || !enabled.isBool() || !appearance.isString() || !showsMenuBarIcon.isBool())
        throw unreadable();
    const double number = version.toDouble();
    // JSON numbers arrive as doubles: 1.0 passes, while 1.5 is rejected here before it could count
    // as a newer version.
    if (number != std::floor(number))
        throw unreadable();
    // Version 2 throws with the newer flag set, version 0 without it. Preferences keeps that flag
    // and refuses to write over a newer file.
    if (number != currentVersion)
        throw unreadable(number > currentVersion);

    // An unknown appearance name does not reject the file; the two Booleans are still used.
    return {enabled.toBool(), appAppearanceFromRawValue(appearance.toString()).value_or(AppAppearance::system),
            showsMenuBarIcon.toBool()};
}

}  // namespace Zintor
