#pragma once

#include <platform/DefaultsStore.h>

#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {
class AppearanceApplier;
class QtAppearanceApplier;
class Scheduler;
}  // namespace platform

namespace OrvelAppAppearance {

class AppearanceAuditRun;

// The appearance audit ("--verify-dark-theme"): every scene the application hands it is shown
// and captured in light, dark and light again, with the status menu, into PNG files and a
// "summary.json" in an evidence folder; then the process ends, with status 1 and one line on
// standard error when anything failed. Also the defaults the application's settings store
// uses, so that an audit run starts from default settings and leaves the user's untouched.
// Main thread only.
class OrvelAppearanceAudit {
public:
    OrvelAppearanceAudit() = delete;

    // One window to capture. show makes it (the audit shows and raises it) and answers once,
    // through shown or failed; an exception it throws counts as failed with its text.
    struct Scene {
        using Shown = std::function<void(QWidget* window)>;
        using Failed = std::function<void(const QString& message)>;

        QString name;
        std::function<void(Shown shown, Failed failed)> show;
    };

    // What the audit needs of its process.
    struct Host {
        QStringList arguments;
        qint64 processIdentifier = 0;
        platform::Scheduler& scheduler;
        platform::AppearanceApplier& appearance;
        // The application's palette while it follows the system.
        QPalette systemPalette;
        // Whether windows can be captured at all.
        std::function<bool()> hasScreen;
        std::function<void(const QString& line)> printOutput;
        std::function<void(const QString& line)> printError;
        // Ends the process normally (through the event loop) or with status 1.
        std::function<void()> succeed;
        std::function<void()> fail;
    };

    // Without "--verify-dark-theme" false, and nothing happens. Otherwise starts the audit on
    // the application's event loop and returns true at once: the caller skips its normal
    // start-up, and the audit ends the process.
    static bool runIfRequested(std::vector<Scene> scenes, platform::QtAppearanceApplier& appearance,
                               platform::Scheduler& scheduler);
    // The same for any applier, told the palette of the system appearance.
    static bool runIfRequested(std::vector<Scene> scenes, platform::AppearanceApplier& appearance,
                               const QPalette& systemPalette, platform::Scheduler& scheduler);
    // The same for a host of the caller's choosing; null when not requested. The run lasts as
    // long as the returned object.
    static std::shared_ptr<AppearanceAuditRun> start(std::vector<Scene> scenes, Host host);

    // A scene "error-dialog": an error message box with two buttons, shown by the audit.
    static Scene errorScene();

    // True when the process arguments hold "--verify-dark-theme" as a whole element, anywhere.
    // Read anew on every call.
    static bool requested();
    static bool requested(const QStringList& arguments);

    // The standard store; during the audit a new object over the isolated suite
    // "appearance-audit-<pid>" on every call.
    static std::shared_ptr<platform::DefaultsStore> defaults();
    static std::shared_ptr<platform::DefaultsStore> defaults(const QStringList& arguments, qint64 processIdentifier);
};

}  // namespace OrvelAppAppearance
