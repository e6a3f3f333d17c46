/*
 * Schedules the diagnostic screenshots, doing nothing for one whose path was not given. The
 * settings window takes two steps, show and then capture, while the panel is captured in one. Each
 * task is tied to an owner object and is skipped once that owner is gone.
 */
#include <Zintor/DiagnosticScreenshots.h>

#include <Zintor/DiagnosticOptions.h>

#include <platform/Scheduler.h>

#include <QObject>
#include <QPointer>

namespace Zintor {
namespace {

constexpr double settingsShowDelay = 1.0;
constexpr double settingsCaptureDelay = 0.5;
constexpr double panelCaptureDelay = 0.5;

// The task, run only while owner lives.
platform::Scheduler::Task whileAlive(QObject* owner, std::function<void()> task)
{
    // QPointer turns null when the object is destroyed, so a late task does nothing instead of
    // calling into a dead owner.
    return [owner = QPointer<QObject>(owner), task = std::move(task)] {
        if (owner) {
            task();
        }
    };
}

}  // namespace

void scheduleSettingsScreenshot(const DiagnosticOptions& options, platform::Scheduler& scheduler, QObject* owner,
                                std::function<void()> show,
                                std::function<void(const QString& path, bool scrollToBottom)> capture)
{
    if (!options.settingsScreenshot) {
        return;
    }
    const QString path = *options.settingsScreenshot;
    const bool scrollToBottom = options.settingsScrollToBottom;
    // The path and flag are copied because the options may be gone by then; the scheduler is held
    // by reference and must still exist when this step runs. The second delay starts after show()
    // returns, so the capture comes about 1.5 seconds after this call.
    scheduler.after(settingsShowDelay, whileAlive(owner, [&scheduler, owner, show = std::move(show),
                                                          capture = std::move(capture), path, scrollToBottom] {
                        show();
                        scheduler.after(settingsCaptureDelay, whileAlive(owner, [capture, path, scrollToBottom] {
                                            capture(path, scrollToBottom);
                                        }));
                    }));
}

void schedulePanelScreenshot(const DiagnosticOptions& options, platform::Scheduler& scheduler, QObject* owner,
                             std::function<void(const QString& path)> capture)
{
    if (!options.panelScreenshot) {
        return;
    }
    scheduler.after(panelCaptureDelay, whileAlive(owner, [capture = std::move(capture),
                                                          path = *options.panelScreenshot] { capture(path); }));
}

}  // namespace Zintor
