#pragma once

#include <QString>

namespace platform {
class Scheduler;
}

namespace OrvelAppAppearance {

class OrvelAppAppearance;

// The icon audit ("--verify-dock-icon"): selects terracotta, ocean and violet in turn and
// checks, for each, that the live application icon drawn at 1024 × 1024 is opaque exactly over
// the icon canvas's artwork square, from 100 to 924 both ways. It saves that drawing as
// "runtime-<palette>.png" and a capture of a window showing the icon at four sizes as
// "dock-<palette>.png", prints "SCREENSHOT: " and the capture's path for each, and a pass line
// at the end. The user's palette is put back on every way out: a pass quits the application
// with status 0; a failure, or the application quitting before the audit ends, prints one line
// on standard error and ends the process with status 1.
class OrvelDockIconAudit {
public:
    OrvelDockIconAudit() = delete;

    // When the process arguments hold "--verify-dock-icon" as a whole element, starts the audit
    // on the main thread and returns true; the audit then ends the process itself. Otherwise
    // returns false and does nothing. output is the folder for the files, made when missing.
    // A QApplication must exist; the store and the scheduler must outlive the audit.
    static bool runIfRequested(OrvelAppAppearance& appearance, const QString& output, platform::Scheduler& scheduler);
};

}  // namespace OrvelAppAppearance
