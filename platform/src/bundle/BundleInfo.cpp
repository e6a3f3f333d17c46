/*
 * Reads a bundle's Info.json into a value object and finds the bundle that an executable belongs
 * to. The search climbs from the executable's folder, loading Info.json through load() at each
 * level until one names that very executable. main() runs this search for the current process and
 * keeps the result in a mutex-guarded variable, which setMain() can fill beforehand or replace.
 */
#include <platform/BundleInfo.h>

#include <platform/BoundedFile.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

namespace platform {
namespace {

std::mutex mainBundleMutex;
std::optional<BundleInfo> mainBundle;

// The bundle whose Info.json names the executable, searched upwards from it.
std::optional<BundleInfo> bundleOfExecutable(const QString& executablePath)
{
    // Symbolic links are resolved, so the climb starts where the file really lives; a missing file
    // gives an empty path.
    const QString executable = QFileInfo(executablePath).canonicalFilePath();
    if (executable.isEmpty()) {
        return std::nullopt;
    }
    QDir folder = QFileInfo(executable).dir();
    do {
        std::optional<BundleInfo> bundle = BundleInfo::load(folder.path());
        const std::optional<QString> named = bundle ? bundle->text(BundleInfo::executableKey) : std::nullopt;
        // Both sides are canonical, so a name such as bin/app matches from the folder above bin,
        // while an Info.json naming another program is passed over.
        if (named && !named->isEmpty() && QFileInfo(folder.filePath(*named)).canonicalFilePath() == executable) {
            return bundle;
        }
    } while (folder.cdUp());
    return std::nullopt;
}

}  // namespace

BundleInfo::BundleInfo(QJsonObject values, QString bundlePath)
    : values_(std::move(values)), bundlePath_(std::move(bundlePath))
{}

std::optional<BundleInfo> BundleInfo::load(const QString& bundlePath)
{
    const auto data = readBoundedFile(QDir(bundlePath).filePath(QStringLiteral("Info.json")),
                                      static_cast<std::size_t>(maximumInfoSize));
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return BundleInfo(document.object(), QFileInfo(bundlePath).absoluteFilePath());
}

QString BundleInfo::bundlePathOfExecutable(const QString& executablePath)
{
    const std::optional<BundleInfo> bundle = bundleOfExecutable(executablePath);
    return bundle ? bundle->path() : QString();
}

BundleInfo BundleInfo::main()
{
    std::lock_guard lock(mainBundleMutex);
    if (!mainBundle) {
        // A failed search is stored too, as a default BundleInfo, so later calls don't repeat it.
        mainBundle = bundleOfExecutable(QStringLiteral("/proc/self/exe")).value_or(BundleInfo{});
    }
    return *mainBundle;
}

void BundleInfo::setMain(const BundleInfo& bundle)
{
    std::lock_guard lock(mainBundleMutex);
    mainBundle = bundle;
}

std::optional<QString> BundleInfo::text(const QString& key) const
{
    const QJsonValue value = values_.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QStringList> BundleInfo::textList(const QString& key) const
{
    const QJsonValue value = values_.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const QJsonValue& entry : value.toArray()) {
        // One entry that is not a string rejects the whole list, while an empty array still gives
        // an empty list.
        if (!entry.isString()) {
            return std::nullopt;
        }
        texts.append(entry.toString());
    }
    return texts;
}

}  // namespace platform
