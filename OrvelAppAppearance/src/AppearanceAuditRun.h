#pragma once

#include "AuditSteps.h"

#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <platform/AppearanceApplier.h>

#include <QJsonArray>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace OrvelAppAppearance {

// One audit from its first scheme to the end of the process: a chain of steps on the event
// loop, each started by a scene's answer or by a pause of the host's scheduler. Answers that
// arrive after the end are dropped.
class AppearanceAuditRun final : public std::enable_shared_from_this<AppearanceAuditRun> {
public:
    using Scene = OrvelAppearanceAudit::Scene;
    using Host = OrvelAppearanceAudit::Host;

    AppearanceAuditRun(std::vector<Scene> scenes, Host host);

    void start();

private:
    void beginScheme();
    void showScene();
    void sceneShown(QWidget* window);
    void checkScene(const QPointer<QWidget>& window);
    void checkStatusMenu();
    void nextScene();
    void checkRestored();

    // Captures the window into the evidence folder and records it under the scene's name.
    void capture(QWidget* window, const QString& sceneName);
    void report(const QString& status, const QString& error) const;
    void pass();
    void fail(const QString& message);

    std::vector<Scene> scenes_;
    Host host_;
    platform::WindowAppearance saved_ = platform::WindowAppearance::system;
    // Set once the folder is ready: before that there is nowhere to write a summary.
    std::optional<QString> folder_;
    QJsonArray captures_;
    std::size_t scheme_ = 0;
    std::size_t scene_ = 0;
    // Counts the scenes shown, so that a late answer of an earlier one is dropped.
    std::size_t showing_ = 0;
    AuditSteps steps_;
};

}  // namespace OrvelAppAppearance
