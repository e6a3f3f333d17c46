#pragma once

#include <Zintor/AppAppearance.h>
#include <Zintor/Preferences.h>

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Zintor {

// What the cards read of the settings store, taken at one moment.
struct PreferencesSnapshot {
    bool enabled = true;
    bool trusted = false;
    bool listening = false;
    std::optional<QString> conflictingApp;
    std::optional<QString> runtimeError;
    bool loginEnabled = false;
    bool loginNeedsApproval = false;
    std::optional<QString> loginError;
    bool showsMenuBarIcon = true;
    bool iCloudSyncEnabled = false;
    QString syncStatus;
    AppAppearance appearance = AppAppearance::system;
    std::optional<Preferences::StoredSetting> unsavedSetting;

    static PreferencesSnapshot of(const Preferences& preferences);
};

// What the cards read of the self-updater, taken at one moment.
struct UpdaterSnapshot {
    QString statusText;
    QString actionTitle;
    bool actionDisabled = false;
    bool automaticallyChecksForUpdates = false;
    bool automaticChecksUnsaved = false;
};

// The pictures of the cards, drawn by the application itself.
enum class SettingsSymbol {
    checkmarkShield,
    handRaised,
    command,
    sunrise,
    menuBarRectangle,
    cloud,
    circleLeftHalfFilled,
    circularArrows,
    listBulletRectangle,
    // A plain filled circle, for a state at a glance.
    dot,
};

// The fixed colours of states: ready, waiting, failed.
enum class StatusColor {
    green,
    orange,
    red,
};

enum class PermissionTrailing {
    // Permission is missing: the button that asks for it.
    grantButton,
    // A green dot: switching works.
    readyDot,
    // A dot in the secondary colour: permitted, but not switching.
    idleDot,
};

struct PermissionCardState {
    QString title;
    QString subtitle;
    SettingsSymbol symbol = SettingsSymbol::handRaised;
    // Green when switching works, else the accent.
    bool ready = false;
    PermissionTrailing trailing = PermissionTrailing::grantButton;

    friend bool operator==(const PermissionCardState&, const PermissionCardState&) = default;
};

PermissionCardState permissionCardState(const PreferencesSnapshot& preferences);

// The rows of the settings card, in their order.
enum class SettingRow {
    enabled,
    launchAtLogin,
    menuBarIcon,
    cloudSync,
    appearance,
    updates,
    updateHistory,
};
inline constexpr std::size_t settingRowCount = 7;

struct SettingRowText {
    QString title;
    QString subtitle;
    SettingsSymbol symbol = SettingsSymbol::command;

    friend bool operator==(const SettingRowText&, const SettingRowText&) = default;
};

struct SettingsRowsState {
    std::array<SettingRowText, settingRowCount> rows;

    bool enabled = false;
    bool loginEnabled = false;
    bool showsMenuBarIcon = false;
    bool iCloudSyncEnabled = false;
    AppAppearance appearance = AppAppearance::system;
    bool automaticallyChecksForUpdates = false;

    // The login item waits for the user's approval: the badge before row 2's switch and the
    // link under the row.
    bool awaitsLoginApproval = false;
    // Under row 2, after the link; shown as the store wrote it.
    std::optional<QString> loginErrorLine;
    // The rows whose setting the defaults did not take, and the line shown under each.
    std::array<bool, settingRowCount> unsaved{};
    QString unsavedLine;

    bool isUnsaved(SettingRow row) const { return unsaved[static_cast<std::size_t>(row)]; }

    QString updateActionTitle;
    bool updateActionEnabled = true;

    const SettingRowText& row(SettingRow row) const { return rows[static_cast<std::size_t>(row)]; }

    friend bool operator==(const SettingsRowsState&, const SettingsRowsState&) = default;
};

// The fixed parts of a row: its title, localised, and its symbol.
QString settingRowTitle(SettingRow row);
SettingsSymbol settingRowSymbol(SettingRow row);

SettingsRowsState settingsRowsState(const PreferencesSnapshot& preferences, const UpdaterSnapshot& updater);

// The segment text of an appearance, localised.
QString appearanceSegmentTitle(AppAppearance appearance);

// One line of the shortcuts card: its key caps, shown as written, and its description,
// localised.
struct ShortcutReminder {
    QStringList keyCaps;
    QString description;
};

std::array<ShortcutReminder, 4> shortcutReminders();

}  // namespace Zintor
