/*
 * Finds the folder that describes the running program and reads typed values from its Info.json.
 * The first call of main resolves the running executable and searches upward from its folder. The
 * result is kept behind a mutex for later calls; if setMain was called first, no search takes
 * place.
 */
#include <platform/BundleInfo.h>

#include <platform/BoundedFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

namespace platform {
namespace {

std::mutex mainBundleMutex;
std::optional<BundleInfo> mainBundle;

BundleInfo locateMainBundle()
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString path = BundleInfo::bundlePathOfExecutable(executable);
    if (path.isEmpty()) {
        return {};
    }
    // A program without a usable bundle gets an empty BundleInfo, which main also keeps, so the
    // search is not repeated.
    return BundleInfo::load(path).value_or(BundleInfo{});
}

}  // namespace

BundleInfo::BundleInfo(QJsonObject values, QString bundlePath)
    : values_(std::move(values)), bundlePath_(std::move(bundlePath))
{
}

std::optional<BundleInfo> BundleInfo::load(const QString& bundlePath)
{
    const auto data =
        readBoundedFile(QDir(bundlePath).filePath(QStringLiteral("Info.json")), static_cast<std::size_t>(maximumInfoSize));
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
    const QString executable = QFileInfo(executablePath).canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist.
    if (executable.isEmpty()) {
        return {};
    }
    QDir folder = QFileInfo(executable).dir();
    do {
        if (folder.exists(QStringLiteral("Info.json"))) {
            const std::optional<BundleInfo> bundle = load(folder.path());
            const std::optional<QString> named = bundle ? bundle->text(executableKey) : std::nullopt;
            // An Info.json on the way up counts only if it names this very executable. Both paths
            // are canonical, so links do not upset the comparison. For /opt/app/bin/tool, the
            // folder /opt/app matches when its entry is "bin/tool"; a folder naming something else
            // is passed over.
            if (named && !named->isEmpty()
                && QFileInfo(folder.filePath(*named)).canonicalFilePath() == executable) {
                return folder.path();
            }
        }
    } while (folder.cdUp());
    return {};
}

BundleInfo BundleInfo::main()
{
    std::lock_guard lock(mainBundleMutex);
    if (!mainBundle) {
        mainBundle = locateMainBundle();
    }
    // The copy is made while the lock is still held, so setMain cannot change the value halfway.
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
        // One entry that is not a string rejects the whole list, so callers never get a silently
        // shortened one.
        if (!entry.isString()) {
            return std::nullopt;
        }
        texts.append(entry.toString());
    }
    return texts;
}

}  // namespace platform
