/*
 * Holds the application's settings and run-time state, and announces each assignment by a signal.
 * A stored setting passes through assignStored, which shows the value, saves it and takes it back
 * if saving fails; only a saved value goes on to the synced file. Trust, listening, error and
 * login state are published but not written to the defaults. The cloud methods of the same class
 * load the synced file through these same setters.
 */
#include <Zintor/Preferences.h>

#include <Zintor/Localization.h>

#include <MacConfiguration/SecureConfigurationFileMonitor.h>
#include <MacConfiguration/SecureConfigurationRepository.h>

#include <platform/TextFormat.h>

#include <utility>

namespace Zintor {
namespace {

// These names identify the values saved on a user's machine; after a rename, the old values would
// no longer be found.
const QString enabledKey = QStringLiteral("switchingEnabled");
const QString showsMenuBarIconKey = QStringLiteral("showsMenuBarIcon");
const QString appearanceKey = QStringLiteral("appearance");
const QString iCloudSyncEnabledKey = QStringLiteral("iCloudSyncEnabled");

// A value of another kind than Boolean counts as absent.
bool storedBoolean(const platform::DefaultsStore& defaults, const QString& key, bool fallback)
{
    const QVariant value = defaults.object(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

AppAppearance storedAppearance(const platform::DefaultsStore& defaults)
{
    // A value that is not text and a text that names no appearance both read as system.
    const QVariant value = defaults.object(appearanceKey);
    if (value.typeId() != QMetaType::QString) {
        return AppAppearance::system;
    }
    return appAppearanceFromRawValue(value.toString()).value_or(AppAppearance::system);
}

// Assigns and publishes; the signal fires for equal values too, as observers expect one per
// assignment.
template <typename T, typename Signal> void publish(Preferences* store, T& field, T value, Signal signal)
{
    // The field is set before the signal goes out, so a slot that reads the store sees the new
    // value.
    field = std::move(value);
    emit(store->*signal)();
}

}  // namespace

Preferences::Preferences(std::shared_ptr<platform::DefaultsStore> defaults,
                         platform::AppearanceApplier& appearanceApplier, platform::LoginItem& loginItem,
                         std::filesystem::path cloudDriveRoot, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), appearanceApplier_(appearanceApplier), loginItem_(loginItem),
      syncStatus_(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "仅保存在本机"))),
      cloudDriveRoot_(std::move(cloudDriveRoot))
{
    // The fields are filled directly, without signals or saving, as nothing can be connected yet.
    // Sync does not begin here, even when its switch is on; startCloudSync does that.
    enabled_ = storedBoolean(*defaults_, enabledKey, true);
    showsMenuBarIcon_ = storedBoolean(*defaults_, showsMenuBarIconKey, true);
    appearance_ = storedAppearance(*defaults_);
    iCloudSyncEnabled_ = defaults_->boolean(iCloudSyncEnabledKey);
}

Preferences::~Preferences()
{
    // The monitor's thread posts to this object: it ends before anything else goes.
    stopCloudMonitoring();
}

// Saves one value and keeps unsavedSetting_ in step. That field names the latest setting that
// could not be saved, and the next successful save of any setting clears it. Its signal stays
// quiet when a save succeeds and nothing was marked.
bool Preferences::storeSetting(StoredSetting setting, const QString& key, const QVariant& value)
{
    const bool stored = defaults_->trySetValue(key, value);
    if (!stored) {
        publish(this, unsavedSetting_, std::optional<StoredSetting>(setting), &Preferences::unsavedSettingChanged);
    } else if (unsavedSetting_) {
        publish(this, unsavedSetting_, std::optional<StoredSetting>(), &Preferences::unsavedSettingChanged);
    }
    return stored;
}

// Returns whether the value was saved. If enabled is true and saving false fails, observers get
// two signals, first with false and then with true again, so a control that already moved is set
// back.
template <typename T>
bool Preferences::assignStored(T& field, T value, void (Preferences::*changed)(), StoredSetting setting,
                               const QString& key, const QVariant& stored)
{
    // A copy, since publish overwrites the field and the old value is needed for the way back.
    const T previous = field;
    publish(this, field, std::move(value), changed);
    if (!storeSetting(setting, key, stored)) {
        publish(this, field, previous, changed);
        return false;
    }
    return true;
}

// Changes only the switch and its saved value; starting or stopping the monitor is left to the
// caller.
bool Preferences::storeICloudSyncEnabled(bool on)
{
    return assignStored(iCloudSyncEnabled_, on, &Preferences::iCloudSyncEnabledChanged,
                        StoredSetting::iCloudSyncEnabled, iCloudSyncEnabledKey, on);
}

void Preferences::setSyncStatus(const QString& status)
{
    publish(this, syncStatus_, status, &Preferences::syncStatusChanged);
}

// What shows and what applies is what the defaults hold: a value they did not take springs
// back and never goes out to the synced file. The hook or the appearance still follows the
// value that stands, so that everything showing it (the tray's check mark) agrees at once.
void Preferences::setEnabled(bool enabled)
{
    if (assignStored(enabled_, enabled, &Preferences::enabledChanged, StoredSetting::enabled, enabledKey, enabled)) {
        // Does nothing while sync is off or while the synced file itself is being applied, so
        // loading that file does not write it back.
        persistCloudIfEnabled();
    }
    // The hook is optional and takes no argument; it has to read the value that stands from this
    // object.
    if (onEnabledChanged) {
        onEnabledChanged();
    }
}

void Preferences::setShowsMenuBarIcon(bool shows)
{
    if (assignStored(showsMenuBarIcon_, shows, &Preferences::showsMenuBarIconChanged, StoredSetting::showsMenuBarIcon,
                     showsMenuBarIconKey, shows)) {
        persistCloudIfEnabled();
    }
    if (onMenuBarVisibilityChanged) {
        onMenuBarVisibilityChanged();
    }
}

void Preferences::setAppearance(AppAppearance appearance)
{
    if (assignStored(appearance_, appearance, &Preferences::appearanceChanged, StoredSetting::appearance, appearanceKey,
                     rawValue(appearance))) {
        persistCloudIfEnabled();
    }
    // Uses the field, not the argument: after a failed save the field holds the previous
    // appearance again.
    appearanceApplier_.apply(windowAppearance(appearance_));
}

void Preferences::setTrusted(bool trusted)
{
    publish(this, trusted_, trusted, &Preferences::trustedChanged);
}

void Preferences::setListening(bool listening)
{
    publish(this, listening_, listening, &Preferences::listeningChanged);
}

void Preferences::setRuntimeError(const std::optional<QString>& error)
{
    publish(this, runtimeError_, error, &Preferences::runtimeErrorChanged);
}

void Preferences::setConflictingApp(const std::optional<QString>& name)
{
    publish(this, conflictingApp_, name, &Preferences::conflictingAppChanged);
}

void Preferences::setLoginError(const std::optional<QString>& error)
{
    publish(this, loginError_, error, &Preferences::loginErrorChanged);
}

// Asks the system rather than trusting the last request, as the login item can also be changed in
// the system's settings. The status is read once, so both flags describe the same moment.
void Preferences::refreshLoginStatus()
{
    const platform::LoginItemStatus status = loginItem_.status();
    // An item that awaits approval counts as switched on: requiresApproval gives true for both
    // flags, enabled gives true and false.
    publish(this, loginEnabled_,
            status == platform::LoginItemStatus::enabled || status == platform::LoginItemStatus::requiresApproval,
            &Preferences::loginEnabledChanged);
    publish(this, loginNeedsApproval_, status == platform::LoginItemStatus::requiresApproval,
            &Preferences::loginNeedsApprovalChanged);
}

void Preferences::setLoginEnabled(bool on)
{
    // The old error goes first, so a successful attempt leaves none showing.
    setLoginError(std::nullopt);
    const std::optional<platform::LoginItemError> failure =
        on ? loginItem_.registerItem() : loginItem_.unregisterItem();
    if (failure) {
        // The specific reason is preferred; the general description stands in when there is none.
        const QString reason = failure->failureReason.isEmpty() ? failure->description : failure->failureReason;
        const QString format =
            localized(QT_TRANSLATE_NOOP("Localizable", "无法更新登录项，请将 Pellix 放入「应用程序」后重试。\n%@"));
        setLoginError(platform::formatText(format, {reason}));
    }
    // Runs after failure too, so the switch returns to what the system reports instead of what was
    // asked for.
    refreshLoginStatus();
}

void Preferences::openLoginItemSettings()
{
    loginItem_.openSettings();
}

}  // namespace Zintor
