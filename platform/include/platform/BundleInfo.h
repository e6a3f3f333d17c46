#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The information values of an application bundle (its Info.json), kept with their JSON
// types so that callers can tell a text from a missing or mistyped value.
class BundleInfo {
public:
    static constexpr auto identifierKey = "CFBundleIdentifier";
    static constexpr auto shortVersionKey = "CFBundleShortVersionString";
    static constexpr auto versionKey = "CFBundleVersion";
    static constexpr auto executableKey = "CFBundleExecutable";
    static constexpr auto localizationsKey = "CFBundleLocalizations";

    // Info.json files larger than this are refused rather than read.
    static constexpr qint64 maximumInfoSize = 256 * 1024;

    // No bundle: every value is absent.
    BundleInfo() = default;
    BundleInfo(QJsonObject values, QString bundlePath = {});

    // Reads "<bundlePath>/Info.json"; none when it is missing, too large, not JSON or not
    // a JSON object.
    static std::optional<BundleInfo> load(const QString& bundlePath);

    // The bundle whose Info.json names the given executable (through CFBundleExecutable,
    // relative to the bundle folder), searched upwards from the executable; empty when
    // the executable is not inside a bundle.
    static QString bundlePathOfExecutable(const QString& executablePath);

    // The running process's bundle, located once from /proc/self/exe; empty values when
    // the process does not run from a bundle. A value given to setMain replaces it, which
    // is how builds without a bundle (tests) supply their own values.
    static BundleInfo main();
    static void setMain(const BundleInfo& bundle);

    const QString& path() const { return bundlePath_; }
    const QJsonObject& values() const { return values_; }

    // The value of key when it is a JSON string.
    std::optional<QString> text(const QString& key) const;
    // The value of key when it is a JSON array holding only strings.
    std::optional<QStringList> textList(const QString& key) const;

private:
    QJsonObject values_;
    QString bundlePath_;
};

}  // namespace platform
