#include <Zintor/Preferences.h>

#include <Zintor/Localization.h>
#include <Zintor/LogCategories.h>

#include "CloudConfiguration.h"

#include <MacConfiguration/SecureConfigurationError.h>
#include <MacConfiguration/SecureConfigurationFileMonitor.h>
#include <MacConfiguration/SecureConfigurationRepository.h>

#include <platform/TextFormat.h>

#include <QMetaObject>

#include <cerrno>
#include <exception>
#include <system_error>

namespace Zintor {
namespace {

const char* const cloudFileName = "config.json";

// Why an operation failed, as the status line shows it: the configuration file's own texts,
// the system's reason with the name it concerns (never its English prefix and full path).
QString failureReason(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudConfigurationError& error) {
        return localized(error.text());
    } catch (const MacConfiguration::SecureConfigurationError& error) {
        // The configuration file writes its texts in Simplified Chinese, as keys of ours.
        return localized(QString::fromUtf8(error.what()));
    } catch (const std::filesystem::filesystem_error& error) {
        const QString reason = QString::fromStdString(error.code().message());
        const QString name = QString::fromStdString(error.path1().filename().string());
        return name.isEmpty() ? reason : reason + QStringLiteral(": ") + name;
    } catch (const std::system_error& error) {
        return QString::fromStdString(error.code().message());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Runs an operation; the reason it failed, or nothing when it succeeded. The status line
// shows only the latest outcome: the log keeps each failure.
template <typename Operation> std::optional<QString> attempt(const char* what, const Operation& operation)
{
    try {
        operation();
        return std::nullopt;
    } catch (...) {
        const QString reason = failureReason(std::current_exception());
        qCWarning(logSync, "Sync could not %s: %s", what, qUtf8Printable(reason));
        return reason;
    }
}

QString failureStatus(const char* markedFormat, const QString& reason)
{
    return platform::formatText(localized(QString::fromUtf8(markedFormat)), {reason});
}

[[noreturn]] void throwMissing(const std::filesystem::path& path)
{
    throw std::filesystem::filesystem_error("stat", path, std::make_error_code(std::errc::no_such_file_or_directory));
}

// Sets a flag for the life of a scope, whatever way the scope is left.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

std::filesystem::path Preferences::cloudFolder() const
{
    return cloudDriveRoot_ / "Pellix";
}

std::filesystem::path Preferences::cloudFileURL() const
{
    return cloudFolder() / cloudFileName;
}

bool Preferences::cloudDriveExists() const
{
    std::error_code error;
    return !cloudDriveRoot_.empty() && std::filesystem::is_directory(cloudDriveRoot_, error);
}

MacConfiguration::SecureConfigurationRepository& Preferences::cloudRepository()
{
    if (!cloudRepository_)
        cloudRepository_ = std::make_unique<MacConfiguration::SecureConfigurationRepository>(cloudFileURL());
    return *cloudRepository_;
}

std::unique_ptr<MacConfiguration::SecureConfigurationFileMonitor>
Preferences::makeCloudMonitor(const std::filesystem::path& file, std::function<void()> onChange)
{
    return std::make_unique<MacConfiguration::SecureConfigurationFileMonitor>(file, std::move(onChange));
}

void Preferences::startCloudSync()
{
    if (!iCloudSyncEnabled_)
        return;
    // The switch is on already: whatever stands in the way now (a drive not mounted yet, a
    // damaged file, one of a newer version), a monitor waits for it to change.
    if (const std::optional<QString> failure = attempt("start", [this] { beginCloudSync(true); }))
        setSyncStatus(failureStatus(QT_TRANSLATE_NOOP("Localizable", "iCloud 配置不可用：%@"), *failure));
    else
        setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "已启用 iCloud 同步")));
}

void Preferences::setICloudSync(bool on)
{
    if (on == iCloudSyncEnabled_)
        return;
    if (!on) {
        // Sync goes on while the switch cannot be stored as off.
        if (!storeICloudSyncEnabled(false))
            return;
        stopCloudMonitoring();
        setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "仅保存在本机")));
        return;
    }
    if (!cloudDriveExists()) {
        setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "未找到 iCloud Drive，请先在系统设置中开启")));
        return;
    }
    if (const std::optional<QString> failure = attempt("start", [this] { beginCloudSync(false); })) {
        setSyncStatus(failureStatus(QT_TRANSLATE_NOOP("Localizable", "iCloud 配置不可用：%@"), *failure));
        return;
    }
    if (!storeICloudSyncEnabled(true)) {
        // A switch that would read as off at the next start stays off now.
        stopCloudMonitoring();
        setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "仅保存在本机")));
        return;
    }
    setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "已启用 iCloud 同步")));
}

// The folder, a fresh repository and the monitor, then the file read (it wins) or created
// from the local values. The monitor runs before the first access, so a change landing in
// between is reported. When the access fails, the monitor stays only when asked to
// (keepWatching); without a drive, that monitor watches for the drive to appear.
void Preferences::beginCloudSync(bool keepWatching)
{
    // Only our own folder is made, inside a root that exists: before a cloud mount is up, a
    // folder made under its mount point would be a local shadow that nothing syncs.
    qCDebug(logSync, "Sync starts in %s", cloudDriveRoot_.c_str());
    if (!cloudDriveExists()) {
        if (keepWatching && cloudDriveRoot_.is_absolute())
            watchForCloudDrive();
        throwMissing(cloudDriveRoot_);
    }
    std::error_code error;
    std::filesystem::create_directory(cloudFolder(), error);
    if (error)
        throw std::filesystem::filesystem_error("mkdir", cloudFolder(), error);
    if (!std::filesystem::is_directory(cloudFolder(), error))
        throw std::filesystem::filesystem_error("mkdir", cloudFolder(),
                                                std::make_error_code(std::errc::not_a_directory));

    cloudRepository_ = std::make_unique<MacConfiguration::SecureConfigurationRepository>(cloudFileURL());
    startCloudMonitoring();
    try {
        if (std::filesystem::exists(std::filesystem::symlink_status(cloudFileURL())))
            loadCloudConfiguration();
        else
            writeCloudConfiguration();
    } catch (...) {
        if (!keepWatching)
            stopCloudMonitoring();
        throw;
    }
}

void Preferences::loadCloudConfiguration()
{
    const MacConfiguration::Data bytes = cloudRepository().read();
    CloudConfiguration record;
    try {
        record = decodeCloudConfiguration(bytes);
    } catch (const CloudConfigurationError& error) {
        cloudFileIsNewer_ = error.fromNewerVersion();
        throw;
    }
    cloudFileIsNewer_ = false;
    {
        const FlagScope applying(applyingCloud_);
        setEnabled(record.enabled);
        setAppearance(record.appearance);
        setShowsMenuBarIcon(record.showsMenuBarIcon);
    }
    qCDebug(logSync, "Read %s", cloudFileURL().c_str());
    setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "已从 iCloud 同步")));
}

void Preferences::writeCloudConfiguration()
{
    if (cloudFileIsNewer_)
        throw CloudConfigurationError(CloudConfigurationError::Kind::newerFileKept);
    // A vanished root is never made again: it is the sync client's, not ours.
    if (!cloudDriveExists())
        throwMissing(cloudDriveRoot_);
    cloudRepository().write(encodeCloudConfiguration({enabled_, appearance_, showsMenuBarIcon_}));
    qCDebug(logSync, "Wrote %s", cloudFileURL().c_str());
    setSyncStatus(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "已同步到 iCloud")));
}

void Preferences::persistCloudIfEnabled()
{
    if (!iCloudSyncEnabled_ || applyingCloud_)
        return;
    if (const std::optional<QString> failure = attempt("write the synced file", [this] { writeCloudConfiguration(); }))
        setSyncStatus(failureStatus(QT_TRANSLATE_NOOP("Localizable", "iCloud 保存失败：%@"), *failure));
}

void Preferences::pollCloudConfiguration()
{
    if (!iCloudSyncEnabled_)
        return;
    qCDebug(logSync, "The %s changed", cloudWatchesDrive_ ? "cloud drive" : "synced file");
    if (cloudWatchesDrive_) {
        // The drive appeared: sync begins as at start-up, the file read once or made.
        if (cloudDriveExists())
            startCloudSync();
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(cloudFileURL(), error))) {
        // Deleted: the local values make the file again. A fresh repository expects nothing
        // there; the old one would wait for its last bytes for ever.
        cloudFileIsNewer_ = false;
        cloudRepository_.reset();
        if (const std::optional<QString> failure =
                attempt("write the synced file", [this] { writeCloudConfiguration(); }))
            setSyncStatus(failureStatus(QT_TRANSLATE_NOOP("Localizable", "iCloud 保存失败：%@"), *failure));
        return;
    }
    if (const std::optional<QString> failure = attempt("read the synced file", [this] { loadCloudConfiguration(); }))
        setSyncStatus(failureStatus(QT_TRANSLATE_NOOP("Localizable", "iCloud 配置读取失败：%@"), *failure));
}

void Preferences::startCloudMonitoring()
{
    monitorCloud(cloudFileURL());
}

void Preferences::watchForCloudDrive()
{
    // The drive's own name in its parent folder: its appearance is a change of that entry.
    monitorCloud(cloudDriveRoot_);
    cloudWatchesDrive_ = true;
}

void Preferences::monitorCloud(const std::filesystem::path& watched)
{
    stopCloudMonitoring();
    // The handler runs on the monitor's thread and only posts the reload; this object is the
    // weak owner, and it stops the monitor before it goes.
    auto monitor = makeCloudMonitor(watched, [this] {
        QMetaObject::invokeMethod(
            this, [this] { pollCloudConfiguration(); }, Qt::QueuedConnection);
    });
    monitor->start();
    cloudMonitor_ = std::move(monitor);
}

void Preferences::stopCloudMonitoring()
{
    cloudWatchesDrive_ = false;
    if (cloudMonitor_) {
        cloudMonitor_->stop();
        cloudMonitor_.reset();
    }
}

}  // namespace Zintor
