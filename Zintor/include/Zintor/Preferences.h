#pragma once

#include <Zintor/AppAppearance.h>

#include <platform/AppearanceApplier.h>
#include <platform/DefaultsStore.h>
#include <platform/LoginItem.h>

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace MacConfiguration {
class SecureConfigurationFileMonitor;
class SecureConfigurationRepository;
}  // namespace MacConfiguration

namespace Zintor {

// The application's one settings store: the user's persisted settings, the runtime state the
// settings window shows, and the two hooks through which the application reacts to changes.
// Main thread only. Every assignment emits its change signal after the value is stored, also
// when the value did not change.
class Preferences : public QObject {
    Q_OBJECT

public:
    // Reads the persisted settings; writes nothing, applies nothing and calls no hook. The
    // applier and the login item must outlive the store. cloudDriveRoot is the synced folder's
    // parent (see cloudDriveRoot()); empty for none.
    Preferences(std::shared_ptr<platform::DefaultsStore> defaults, platform::AppearanceApplier& appearanceApplier,
                platform::LoginItem& loginItem, std::filesystem::path cloudDriveRoot, QObject* parent = nullptr);
    ~Preferences() override;

    // Persisted: every assignment stores, publishes, writes the key, writes through to the
    // synced settings file and then runs the hook or applies the appearance. When the key
    // cannot be written, the setting springs back to its stored value (published again) and
    // is not written through; the hook runs, or the appearance is applied, on that value.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    AppAppearance appearance() const { return appearance_; }
    void setAppearance(AppAppearance appearance);
    bool showsMenuBarIcon() const { return showsMenuBarIcon_; }
    void setShowsMenuBarIcon(bool shows);
    bool iCloudSyncEnabled() const { return iCloudSyncEnabled_; }

    // The settings the store keeps in the defaults.
    enum class StoredSetting { enabled, appearance, showsMenuBarIcon, iCloudSyncEnabled };
    // The setting whose last change the defaults did not take: it kept its stored value. None
    // again once any write works.
    const std::optional<StoredSetting>& unsavedSetting() const { return unsavedSetting_; }

    // Runtime state written by the permission supervision and the switcher's failure hook.
    bool trusted() const { return trusted_; }
    void setTrusted(bool trusted);
    bool listening() const { return listening_; }
    void setListening(bool listening);
    const std::optional<QString>& runtimeError() const { return runtimeError_; }
    void setRuntimeError(const std::optional<QString>& error);
    const std::optional<QString>& conflictingApp() const { return conflictingApp_; }
    void setConflictingApp(const std::optional<QString>& name);

    // The login item.
    bool loginEnabled() const { return loginEnabled_; }
    bool loginNeedsApproval() const { return loginNeedsApproval_; }
    const std::optional<QString>& loginError() const { return loginError_; }
    void refreshLoginStatus();
    void setLoginEnabled(bool on);
    // Where the user approves a login item that waits for it.
    void openLoginItemSettings();

    // Sync of enabled, appearance and the menu-bar icon through "config.json" in the "Pellix"
    // folder of the cloud drive: whole record, last writer wins. Every outcome becomes the
    // status line.
    void setICloudSync(bool on);
    const QString& syncStatus() const { return syncStatus_; }
    // Starts sync read as on at construction (it reads or writes the synced file); nothing
    // while it is off. Only the one running copy of the application calls it, so that a copy
    // about to end never touches the file. When sync cannot begin yet, a monitor waits for
    // what stands in the way to change: the drive to appear, or the file to be rewritten.
    void startCloudSync();

    std::function<void()> onEnabledChanged;
    std::function<void()> onMenuBarVisibilityChanged;

signals:
    void enabledChanged();
    void appearanceChanged();
    void showsMenuBarIconChanged();
    void trustedChanged();
    void listeningChanged();
    void loginEnabledChanged();
    void loginNeedsApprovalChanged();
    void loginErrorChanged();
    void runtimeErrorChanged();
    void conflictingAppChanged();
    void iCloudSyncEnabledChanged();
    void syncStatusChanged();
    void unsavedSettingChanged();

protected:
    // The write-through of the synced settings; does nothing while sync is off or while a
    // synced file is being applied.
    virtual void persistCloudIfEnabled();
    // The watcher of the synced file; started by the store.
    virtual std::unique_ptr<MacConfiguration::SecureConfigurationFileMonitor>
    makeCloudMonitor(const std::filesystem::path& file, std::function<void()> onChange);

private:
    void beginCloudSync(bool keepWatching);
    void loadCloudConfiguration();
    void writeCloudConfiguration();
    void pollCloudConfiguration();
    void startCloudMonitoring();
    void watchForCloudDrive();
    void monitorCloud(const std::filesystem::path& watched);
    void stopCloudMonitoring();
    bool cloudDriveExists() const;
    std::filesystem::path cloudFolder() const;
    std::filesystem::path cloudFileURL() const;
    MacConfiguration::SecureConfigurationRepository& cloudRepository();
    void setSyncStatus(const QString& status);
    // False when the defaults did not take the value.
    bool storeSetting(StoredSetting setting, const QString& key, const QVariant& value);
    // Publishes value into field and stores it under key; when the defaults do not take it,
    // publishes the previous value again and answers false.
    template <typename T>
    bool assignStored(T& field, T value, void (Preferences::*changed)(), StoredSetting setting, const QString& key,
                      const QVariant& stored);
    bool storeICloudSyncEnabled(bool on);
    void setLoginError(const std::optional<QString>& error);

    std::shared_ptr<platform::DefaultsStore> defaults_;
    platform::AppearanceApplier& appearanceApplier_;
    platform::LoginItem& loginItem_;

    bool enabled_ = true;
    AppAppearance appearance_ = AppAppearance::system;
    bool showsMenuBarIcon_ = true;
    bool trusted_ = false;
    bool listening_ = false;
    bool loginEnabled_ = false;
    bool loginNeedsApproval_ = false;
    std::optional<QString> loginError_;
    std::optional<QString> runtimeError_;
    std::optional<QString> conflictingApp_;
    bool iCloudSyncEnabled_ = false;
    QString syncStatus_;
    std::optional<StoredSetting> unsavedSetting_;

    const std::filesystem::path cloudDriveRoot_;
    std::unique_ptr<MacConfiguration::SecureConfigurationRepository> cloudRepository_;
    std::unique_ptr<MacConfiguration::SecureConfigurationFileMonitor> cloudMonitor_;
    bool applyingCloud_ = false;
    // The monitor waits for the drive itself, which was missing when sync started.
    bool cloudWatchesDrive_ = false;
    // The last read found a file of a newer version; it stays untouched until a file of ours is read.
    bool cloudFileIsNewer_ = false;
};

}  // namespace Zintor
