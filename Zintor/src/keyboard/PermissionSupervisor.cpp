/*
 * Keeps keyboard listening in step with trust, the enabled preference and conflicting switchers.
 * Each refresh() publishes what it finds to the preferences, starts or stops the tap, and then
 * records whether it really listens. It is made to be repeated, by the timer or by a direct call:
 * starting a tap that is already enabled changes nothing.
 */
#include <Zintor/PermissionSupervisor.h>

#include <Zintor/Localization.h>
#include <Zintor/LogCategories.h>

namespace Zintor {

PermissionSupervisor::PermissionSupervisor(Pieces pieces) : pieces_(std::move(pieces)) {}

void PermissionSupervisor::refresh()
{
    Preferences& preferences = pieces_.preferences;
    KeyboardTap& keyboard = pieces_.keyboard;

    const bool trusted = pieces_.isTrusted();
    preferences.setTrusted(trusted);
    const std::optional<QString> conflict = pieces_.findConflictingSwitcher();
    // Said once when it changes, not at every look.
    if (conflict && conflict != preferences.conflictingApp())
        qCWarning(logApp, "Another switcher is running (%s): Pellix does not listen meanwhile.",
                  qUtf8Printable(*conflict));
    preferences.setConflictingApp(conflict);
    pieces_.setEnabledMark(preferences.enabled());

    if (trusted && preferences.enabled() && !preferences.conflictingApp()) {
        if (keyboard.start()) {
            preferences.setRuntimeError(std::nullopt);
        } else {
            // The error set below stays until a refresh clears it, so repeated failures are logged
            // once.
            if (!preferences.runtimeError())
                qCWarning(logApp, "Listening to the keyboard could not start.");
            preferences.setRuntimeError(
                localized(QT_TRANSLATE_NOOP("Localizable", "键盘监听不可用，请检查权限后重启。")));
            // Without a tap no key could steer or close an open switcher, so it is dismissed.
            pieces_.dismissSwitcher();
        }
    } else {
        // Any installed tap goes, listening or not: a tap disabled just now would be enabled
        // again by its next event and swallow Super+Tab while switching is off.
        if (keyboard.isInstalled() || lastPermission_ != trusted) {
            keyboard.stop();
            pieces_.dismissSwitcher();
        }
        preferences.setRuntimeError(std::nullopt);
    }

    // Updated after the comparison above, so that a change of trust is measured against the
    // previous refresh.
    lastPermission_ = trusted;
    // Asked of the tap itself, because one that is installed may still be disabled.
    preferences.setListening(keyboard.isListening());
    preferences.refreshLoginStatus();
}

void PermissionSupervisor::startTimer()
{
    // The task holds a bare this, so it must not run once the supervisor is gone.
    timer_ = pieces_.scheduler.repeating(interval, 0, [this] { refresh(); });
}

void PermissionSupervisor::stopTimer()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

bool PermissionSupervisor::timerRunning() const
{
    return timer_ && timer_->isValid();
}

}  // namespace Zintor
