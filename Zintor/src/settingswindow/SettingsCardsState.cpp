/*
 * Turns copies of the settings store and the updater into the plain values the settings cards
 * show. PreferencesSnapshot::of reads the store once, and the state functions then work on the
 * snapshot alone, so one result never mixes two moments of the store. They choose symbols, flags
 * and localised texts, and nothing is remembered between calls. The per-row arrays are indexed by
 * the numeric value of SettingRow, which ties them to the order of that enum.
 */
#include "SettingsCardsState.h"

#include <Zintor/Localization.h>
#include <Zintor/Preferences.h>

#include <platform/TextFormat.h>

namespace Zintor {
namespace {

// QT_TRANSLATE_NOOP only marks a literal for extraction and hands it back unchanged, so the lookup
// happens here, at run time. The keys hold Chinese text and must be decoded as UTF-8 to match.
QString text(const char* markedKey)
{
    return localized(QString::fromUtf8(markedKey));
}

// Finds the row that shows a stored setting, so that a failed write can be reported under it. Only
// settings kept in the store have an entry: the login and updater rows never come out of here.
SettingRow rowOf(Preferences::StoredSetting setting)
{
    switch (setting) {
    case Preferences::StoredSetting::enabled:
        return SettingRow::enabled;
    case Preferences::StoredSetting::appearance:
        return SettingRow::appearance;
    case Preferences::StoredSetting::showsMenuBarIcon:
        return SettingRow::menuBarIcon;
    // The last case leaves the switch instead of returning, so every path returns a value without
    // a default label, and a compiler can still warn about an enumerator that is not listed.
    case Preferences::StoredSetting::iCloudSyncEnabled:
        break;
    }
    return SettingRow::cloudSync;
}

}  // namespace

PreferencesSnapshot PreferencesSnapshot::of(const Preferences& preferences)
{
    // Designated initialisers must follow the order in which the struct declares its fields. A
    // field left out here would compile and quietly keep its default.
    return PreferencesSnapshot{
        .enabled = preferences.enabled(),
        .trusted = preferences.trusted(),
        .listening = preferences.listening(),
        .conflictingApp = preferences.conflictingApp(),
        .runtimeError = preferences.runtimeError(),
        .loginEnabled = preferences.loginEnabled(),
        .loginNeedsApproval = preferences.loginNeedsApproval(),
        .loginError = preferences.loginError(),
        .showsMenuBarIcon = preferences.showsMenuBarIcon(),
        .iCloudSyncEnabled = preferences.iCloudSyncEnabled(),
        .syncStatus = preferences.syncStatus(),
        .appearance = preferences.appearance(),
        .unsavedSetting = preferences.unsavedSetting(),
    };
}

PermissionCardState permissionCardState(const PreferencesSnapshot& preferences)
{
    // All three conditions are needed. With permission given and listening on, but a conflicting
    // app present, ready is false: the card shows the raised hand, the idle dot and the conflict
    // title.
    const bool ready = preferences.trusted && preferences.listening && !preferences.conflictingApp;
    PermissionCardState state;
    state.ready = ready;
    state.symbol = ready ? SettingsSymbol::checkmarkShield : SettingsSymbol::handRaised;
    // Permission is tested first, so the grant button appears whenever it is missing, even while
    // the title and subtitle speak of a conflict.
    state.trailing = !preferences.trusted ? PermissionTrailing::grantButton
                     : ready              ? PermissionTrailing::readyDot
                                          : PermissionTrailing::idleDot;

    QString stateSubtitle;
    // Stays in step with the subtitle choice below: this branch leaves stateSubtitle empty because
    // a conflict writes a subtitle of its own there.
    if (preferences.conflictingApp) {
        state.title = text(QT_TRANSLATE_NOOP("Localizable", "另一个切换器正在运行"));
    } else if (ready) {
        state.title = text(QT_TRANSLATE_NOOP("Localizable", "准备就绪"));
        stateSubtitle = text(QT_TRANSLATE_NOOP("Localizable", "按下 ⌘ Tab，试试你的第一个字母。"));
    } else if (preferences.trusted) {
        // Reached with permission given and no conflict, so what is missing is listening.
        state.title = text(QT_TRANSLATE_NOOP("Localizable", "切换已暂停"));
        stateSubtitle = text(QT_TRANSLATE_NOOP("Localizable", "开启应用切换后，即可使用快捷键。"));
    } else {
        state.title = text(QT_TRANSLATE_NOOP("Localizable", "还差一步，开启辅助功能"));
        stateSubtitle = text(QT_TRANSLATE_NOOP("Localizable", "授权后即可接管快捷键，不记录文字输入。"));
    }

    // A conflict outranks a runtime error: quitting the other switcher is what helps first.
    if (preferences.conflictingApp) {
        state.subtitle =
            platform::formatText(text(QT_TRANSLATE_NOOP("Localizable", "请先退出 %@，避免快捷键被重复处理。")),
                                 {*preferences.conflictingApp});
    } else if (preferences.runtimeError) {
        // Written by the application in the user's language already.
        state.subtitle = *preferences.runtimeError;
    } else {
        // A runtime error replaces the subtitle only. The title, symbol and dot still follow the
        // flags, so an error text can stand under the ready title.
        state.subtitle = stateSubtitle;
    }
    return state;
}

QString settingRowTitle(SettingRow row)
{
    switch (row) {
    case SettingRow::enabled:
        return text(QT_TRANSLATE_NOOP("Localizable", "启用应用切换"));
    case SettingRow::launchAtLogin:
        return text(QT_TRANSLATE_NOOP("Localizable", "登录时自动启动"));
    case SettingRow::menuBarIcon:
        return text(QT_TRANSLATE_NOOP("Localizable", "显示菜单栏图标"));
    case SettingRow::cloudSync:
        return text(QT_TRANSLATE_NOOP("Localizable", "iCloud 同步配置"));
    case SettingRow::appearance:
        return text(QT_TRANSLATE_NOOP("Localizable", "外观"));
    case SettingRow::updates:
        return text(QT_TRANSLATE_NOOP("Localizable", "自动提示新版"));
    case SettingRow::updateHistory:
        break;
    }
    return text(QT_TRANSLATE_NOOP("Localizable", "更新日志"));
}

SettingsSymbol settingRowSymbol(SettingRow row)
{
    switch (row) {
    case SettingRow::enabled:
        return SettingsSymbol::command;
    case SettingRow::launchAtLogin:
        return SettingsSymbol::sunrise;
    case SettingRow::menuBarIcon:
        return SettingsSymbol::menuBarRectangle;
    case SettingRow::cloudSync:
        return SettingsSymbol::cloud;
    case SettingRow::appearance:
        return SettingsSymbol::circleLeftHalfFilled;
    case SettingRow::updates:
        return SettingsSymbol::circularArrows;
    case SettingRow::updateHistory:
        break;
    }
    return SettingsSymbol::listBulletRectangle;
}

SettingsRowsState settingsRowsState(const PreferencesSnapshot& preferences, const UpdaterSnapshot& updater)
{
    SettingsRowsState state;
    // Picks the second line of a row. It captures both snapshots by reference, which holds because
    // it is called only inside this function.
    auto subtitle = [&](SettingRow row) -> QString {
        switch (row) {
        case SettingRow::enabled:
            return text(QT_TRANSLATE_NOOP("Localizable", "用 Pellix 接管 ⌘ Tab"));
        case SettingRow::launchAtLogin:
            return preferences.loginNeedsApproval
                       ? text(QT_TRANSLATE_NOOP("Localizable", "已请求启动，等待你在系统设置中批准"))
                       : text(QT_TRANSLATE_NOOP("Localizable", "让快捷切换随时待命"));
        case SettingRow::menuBarIcon:
            return text(QT_TRANSLATE_NOOP("Localizable", "隐藏后，重新打开 Pellix 即可进入设置"));
        case SettingRow::cloudSync:
            // The status arrives as a key and is translated here, unlike the login error below,
            // which is passed on as it is.
            return localized(preferences.syncStatus);
        case SettingRow::appearance:
            return text(QT_TRANSLATE_NOOP("Localizable", "面板与设置同步切换"));
        case SettingRow::updates:
            return localized(updater.statusText);
        case SettingRow::updateHistory:
            break;
        }
        return text(QT_TRANSLATE_NOOP("Localizable", "查看所有版本的更新内容"));
    };
    // The cast relies on the enumerators counting up from 0 without gaps and on settingRowCount
    // matching their number: index 3 is cloudSync, for example. A new row needs the count, the
    // title, the symbol and the subtitle changed together.
    for (std::size_t i = 0; i < settingRowCount; ++i) {
        const auto row = static_cast<SettingRow>(i);
        state.rows[i] = SettingRowText{settingRowTitle(row), subtitle(row), settingRowSymbol(row)};
    }

    state.enabled = preferences.enabled;
    state.loginEnabled = preferences.loginEnabled;
    state.showsMenuBarIcon = preferences.showsMenuBarIcon;
    state.iCloudSyncEnabled = preferences.iCloudSyncEnabled;
    state.appearance = preferences.appearance;
    state.automaticallyChecksForUpdates = updater.automaticallyChecksForUpdates;
    state.awaitsLoginApproval = preferences.loginNeedsApproval;
    state.loginErrorLine = preferences.loginError;
    // The store names at most one unsaved setting, so it marks at most one row; the other entries
    // stay false from the array's initialiser.
    if (preferences.unsavedSetting) {
        state.unsaved[static_cast<std::size_t>(rowOf(*preferences.unsavedSetting))] = true;
    }
    // The updater reports its own failed write. rowOf never yields this row, so the assignment
    // cannot wipe out a mark set just above.
    state.unsaved[static_cast<std::size_t>(SettingRow::updates)] = updater.automaticChecksUnsaved;
    // Filled in even when no row is unsaved; the flags alone tell where the line belongs.
    state.unsavedLine = text(QT_TRANSLATE_NOOP("Localizable", "无法写入设置文件，已恢复原值。"));
    // The updater writes its texts in its own language.
    state.updateActionTitle = updater.actionTitle;
    // The sense is turned round here: the updater says disabled, the card asks for enabled.
    state.updateActionEnabled = !updater.actionDisabled;
    return state;
}

QString appearanceSegmentTitle(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::light:
        return text(QT_TRANSLATE_NOOP("Localizable", "浅色"));
    case AppAppearance::dark:
        return text(QT_TRANSLATE_NOOP("Localizable", "深色"));
    case AppAppearance::system:
        break;
    }
    return text(QT_TRANSLATE_NOOP("Localizable", "跟随系统"));
}

std::array<ShortcutReminder, 4> shortcutReminders()
{
    // The outer braces belong to std::array and the inner ones to the array it wraps. Key caps are
    // literals that skip the lookup, and only the descriptions are localised. The first reminder
    // has two caps, the others one.
    return {{
        {{QStringLiteral("⌘"), QStringLiteral("⇥")}, text(QT_TRANSLATE_NOOP("Localizable", "按住 ⌘，按 Tab 唤出应用"))},
        {{QStringLiteral("A … Z")}, text(QT_TRANSLATE_NOOP("Localizable", "输入首字母跳转，中文自动取拼音"))},
        {{QStringLiteral("↖")}, text(QT_TRANSLATE_NOOP("Localizable", "点击应用图标，直接切换并收起"))},
        {{QStringLiteral("esc")}, text(QT_TRANSLATE_NOOP("Localizable", "收起面板，保留已经完成的跳转"))},
    }};
}

}  // namespace Zintor
