#pragma once

#include <Zintor/KeyboardTap.h>
#include <Zintor/Preferences.h>

#include <platform/Scheduler.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Zintor {

// Starts and stops the keyboard tap as trust, the on/off setting and a conflicting switcher
// allow, and publishes what it finds into the settings store. Main thread only.
class PermissionSupervisor final {
public:
    static constexpr double interval = 2.0;

    struct Pieces {
        std::function<bool()> isTrusted;
        // The name of a running conflicting switcher, none when there is none.
        std::function<std::optional<QString>()> findConflictingSwitcher;
        KeyboardTap& keyboard;
        Preferences& preferences;
        platform::Scheduler& scheduler;
        std::function<void()> dismissSwitcher;
        // Sets the pause/resume item's check mark.
        std::function<void(bool on)> setEnabledMark;
    };

    explicit PermissionSupervisor(Pieces pieces);
    PermissionSupervisor(const PermissionSupervisor&) = delete;
    PermissionSupervisor& operator=(const PermissionSupervisor&) = delete;

    // One examination.
    void refresh();
    // Examines every interval seconds from now on, until stopTimer() or destruction.
    void startTimer();
    void stopTimer();
    bool timerRunning() const;

    // The trust seen by the previous examination; none before the first.
    std::optional<bool> lastPermission() const { return lastPermission_; }

private:
    Pieces pieces_;
    std::optional<bool> lastPermission_;
    std::unique_ptr<platform::RepeatingTimer> timer_;
};

}  // namespace Zintor
