#pragma once

#include <QString>

#include <functional>

class QObject;

namespace platform {
class Scheduler;
}

namespace Zintor {

struct DiagnosticOptions;

// The screenshot modes. Each step runs on the scheduler and only while owner still exists;
// the process keeps running after the capture. Without the switch nothing is scheduled.

// "--settings-screenshot": 1.0 s from now the settings window is shown (show), and 0.5 s
// after that captured to the path (capture, told whether to scroll to the bottom first).
void scheduleSettingsScreenshot(const DiagnosticOptions& options, platform::Scheduler& scheduler, QObject* owner,
                                std::function<void()> show,
                                std::function<void(const QString& path, bool scrollToBottom)> capture);

// "--panel-screenshot" in preview, right after the launch opened the switch session: 0.5 s
// from now the panel is captured to the path.
void schedulePanelScreenshot(const DiagnosticOptions& options, platform::Scheduler& scheduler, QObject* owner,
                             std::function<void(const QString& path)> capture);

}  // namespace Zintor
